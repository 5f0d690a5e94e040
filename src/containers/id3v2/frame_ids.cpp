#include "containers/id3v2/frame_ids.h"

#include <cstdint>

namespace sonitag::id3v2 {

namespace {

struct IdRow {
  std::string_view from;
  std::string_view to;  // empty: the frame is dropped
};

// Version 2.2 identifiers and their version 2.4 equivalents. Frames missing from this table (CRM
// encrypted meta frames, LNK links holding three-character identifiers, and the EQU and RVA
// adjustments whose version 2.4 frames have another layout) are dropped. TDA and TIM are merged
// into the recording date by the reader; TRD and TSI have no version 2.4 form.
constexpr IdRow kV22Ids[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"GEO", "GEOB"}, {"IPL", "TIPL"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"},
    {"POP", "POPM"}, {"REV", "RVRB"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
    {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"},
    {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"},
    {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"},
    {"TOL", "TOLY"}, {"TOR", "TDOR"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"},
    {"TRD", ""},     {"TRK", "TRCK"}, {"TSI", ""},     {"TSS", "TSSE"}, {"TT1", "TIT1"},
    {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TDRC"},
    {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"},
    {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"},
    // Written by iTunes into version 2.2 tags.
    {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSA", "TSOA"}, {"TSP", "TSOP"}, {"TS2", "TSO2"},
    {"TSC", "TSOC"},
};

// Version 2.3 identifiers that version 2.4 renamed or removed; every other one stays as it is.
// TDAT and TIME stay so that the reader can merge them into the recording date.
constexpr IdRow kV23Ids[] = {
    {"TYER", "TDRC"}, {"TORY", "TDOR"}, {"IPLS", "TIPL"}, {"TSIZ", ""}, {"TRDA", ""},
};

std::optional<std::string> lookup(const IdRow* begin, const IdRow* end, std::string_view id,
                                  bool keep_unlisted) {
  for (const IdRow* row = begin; row != end; ++row) {
    if (row->from != id) continue;
    if (row->to.empty()) return std::nullopt;
    return std::string(row->to);
  }
  if (keep_unlisted) return std::string(id);
  return std::nullopt;
}

}  // namespace

bool is_frame_id(std::string_view id, size_t length) {
  if (id.size() != length) return false;
  for (char c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::optional<std::string> upgraded_frame_id(std::string_view id, uint8_t major) {
  if (major == 2) return lookup(std::begin(kV22Ids), std::end(kV22Ids), id, false);
  if (major == 3) return lookup(std::begin(kV23Ids), std::end(kV23Ids), id, true);
  return std::string(id);
}

}  // namespace sonitag::id3v2
