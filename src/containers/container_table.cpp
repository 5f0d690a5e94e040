#include "containers/container_table.h"

#include <algorithm>

#include "containers/aac/aac_file.h"
#include "containers/aiff/aiff_file.h"
#include "containers/ape/ape_file.h"
#include "containers/asf/asf_file.h"
#include "containers/asf/asf_guids.h"
#include "containers/flac/flac_file.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/iff/id3_chunk.h"
#include "containers/monkeys_audio/monkeys_audio_file.h"
#include "containers/mp4/mp4_file.h"
#include "containers/mpeg/frame_sync.h"
#include "containers/mpeg/mpeg_file.h"
#include "containers/musepack/musepack_file.h"
#include "containers/ogg/ogg_file.h"
#include "containers/ogg/ogg_streams.h"
#include "containers/true_audio/true_audio_file.h"
#include "containers/wav/wav_file.h"
#include "containers/wavpack/wavpack_file.h"

namespace sonitag {

namespace {

template <class... Names>
constexpr FixedList<std::string_view, 4> named(Names... names) {
  static_assert(sizeof...(Names) <= 4, "a kind has at most four file name extensions");
  return {{std::string_view(names)...}, sizeof...(Names)};
}

template <class... Signatures>
constexpr FixedList<Signature, 4> recognised_by(Signatures... signatures) {
  static_assert(sizeof...(Signatures) <= 4, "a kind has at most four signatures");
  return {{signatures...}, sizeof...(Signatures)};
}
constexpr Signature family(std::string_view magic, size_t window, size_t at = 0, std::string_view text = {}) {
  return {Signature::Test::family, magic, window, at, text};
}
constexpr Signature frame_sync(bool (*sync)(uint8_t second)) {
  return {Signature::Test::frame_sync, {}, 2, 0, {}, sync};
}
constexpr Signature general(size_t at, std::string_view text, size_t window = 0) {
  return {Signature::Test::general, {}, window, at, text};
}
constexpr Signature after_id3v2(std::string_view text) { return {Signature::Test::after_id3v2, {}, 0, 0, text}; }
constexpr Signature multiplexed(std::string_view magic, std::string_view text, StreamHeads streams) {
  return {Signature::Test::multiplexed, magic, 0, 0, text, nullptr, streams};
}

template <class... Formats>
constexpr FixedList<CarriedFormat, 3> carrying(Formats... formats) {
  static_assert(sizeof...(Formats) <= 3, "a kind carries at most three formats");
  return {{formats...}, sizeof...(Formats)};
}
constexpr CarriedFormat writes(TagFormat format, SaveTag save) { return {format, save}; }

// The streams that end with APE and ID3v1 tags, bound to the check of each kind's own stream
// header (the tags at the end may not begin inside it; MPEG frames have no such header) and to
// the reader of its properties between those tags. WavPack's blocks also tell where its stream
// ends.
using MonkeysAudioFile = ape::StreamFile<monkeys_audio::check_stream_header, monkeys_audio::read_properties>;
using MpegFile = ape::StreamFile<nullptr, mpeg::read_properties>;
using MusepackFile = ape::StreamFile<musepack::check_stream_header, musepack::read_properties>;
using TrueAudioFile = ape::StreamFile<true_audio::check_stream_header, true_audio::read_properties>;
using WavPackFile = ape::StreamFile<wavpack::check_stream_header, wavpack::read_properties, wavpack::stream_end>;

// The row of an Ogg stream of one codec: Vorbis comments in its comment packet, and nothing else.
// A file whose first stream is of the codec shows it in its first page; one that carries the
// codec's stream beside others (after a video or Skeleton stream) shows it in a later first page.
template <const ogg::Codec& codec>
constexpr ContainerRow ogg_stream(std::string_view name, FixedList<std::string_view, 4> extensions,
                                  Signature first_page) {
  using Stream = ogg::CodecStream<codec>;
  return {codec.kind, name, extensions,
          recognised_by(first_page, multiplexed(first_page.magic, codec.identification, ogg::stream_heads)),
          Stream::read, TagFormat::vorbis_comments, carrying(writes(TagFormat::vorbis_comments, Stream::save_tag))};
}

// A leading ID3v2 tag is removed by every save of an APE or FLAC file, and only an empty one by
// the saves of a Musepack file. The kinds with a stream header write ID3v1 through the APE
// module, which knows where that header ends.
constexpr ContainerRow kRows[] = {
    {ContainerKind::aac, "AAC", named(".aac"),
     recognised_by(frame_sync(mpeg::is_adts_sync)),
     aac::read, TagFormat::id3v2,
     carrying(writes(TagFormat::id3v1, id3v1::save_tag), writes(TagFormat::id3v2, id3v2::save_leading_tag))},
    {ContainerKind::aiff, "AIFF", named(".aif", ".aifc", ".aiff"),
     recognised_by(family("FORM", 12, 8, "AIFF"), family("FORM", 12, 8, "AIFC")),
     aiff::read, TagFormat::id3v2,
     carrying(writes(TagFormat::id3v2, iff::save_id3v2_chunk<aiff::kForm>), writes(TagFormat::aiff_text, aiff::save_tag))},
    {ContainerKind::ape, "Monkey's Audio", named(".ape"),
     recognised_by(family("MAC", 3), after_id3v2("MAC")),
     MonkeysAudioFile::read, TagFormat::ape,
     carrying(writes(TagFormat::ape, MonkeysAudioFile::save_ape_tag),
              writes(TagFormat::id3v1, MonkeysAudioFile::save_id3v1_tag),
              writes(TagFormat::id3v2, id3v2::strip_leading_tag))},
    {ContainerKind::flac, "FLAC", named(".flac"),
     recognised_by(family("fLaC", 4), after_id3v2("fLaC")),
     flac::read, TagFormat::vorbis_comments,
     carrying(writes(TagFormat::id3v2, id3v2::strip_leading_tag), writes(TagFormat::vorbis_comments, flac::save_tag))},
    {ContainerKind::mpeg, "MP3", named(".mp3", ".mp2"),
     recognised_by(frame_sync(mpeg::is_mpeg_audio_sync)),
     MpegFile::read, TagFormat::id3v2,
     carrying(writes(TagFormat::ape, MpegFile::save_ape_tag), writes(TagFormat::id3v1, id3v1::save_tag),
              writes(TagFormat::id3v2, id3v2::save_leading_tag))},
    {ContainerKind::mp4, "MP4", named(".m4a", ".m4b", ".m4v", ".mp4"),
     recognised_by(general(4, "ftyp", 8)),
     mp4::read, TagFormat::mp4_ilst,
     carrying(writes(TagFormat::mp4_ilst, mp4::save_tag))},
    {ContainerKind::musepack, "Musepack", named(".mpc", ".mp+"),
     recognised_by(general(0, "MPCK"), general(0, "MP+"), after_id3v2("MPCK"), after_id3v2("MP+")),
     MusepackFile::read, TagFormat::ape,
     carrying(writes(TagFormat::ape, MusepackFile::save_ape_tag),
              writes(TagFormat::id3v1, MusepackFile::save_id3v1_tag),
              writes(TagFormat::id3v2, id3v2::strip_empty_leading_tag))},
    ogg_stream<ogg::kOpus>("Opus", named(".opus"), family("OggS", 36, 28, "OpusHead")),
    ogg_stream<ogg::kVorbis>("Ogg Vorbis", named(".ogg", ".oga"), family("OggS", 36, 29, "vorbis")),
    ogg_stream<ogg::kSpeex>("Speex", named(".spx"), family("OggS", 36, 28, "Speex   ")),
    {ContainerKind::wav, "WAV", named(".wav", ".wave"),
     recognised_by(family("RIFF", 12, 8, "WAVE"), family("RF64", 12, 8, "WAVE"), family("BW64", 12, 8, "WAVE")),
     wav::read, TagFormat::id3v2,
     carrying(writes(TagFormat::id3v2, iff::save_id3v2_chunk<wav::kForm>), writes(TagFormat::riff_info, wav::save_tag))},
    {ContainerKind::wavpack, "WavPack", named(".wv"),
     recognised_by(family("wvpk", 4)),
     WavPackFile::read, TagFormat::ape,
     carrying(writes(TagFormat::ape, WavPackFile::save_ape_tag),
              writes(TagFormat::id3v1, WavPackFile::save_id3v1_tag))},
    {ContainerKind::true_audio, "True Audio", named(".tta"),
     recognised_by(family("TTA1", 4), after_id3v2("TTA1")),
     TrueAudioFile::read, TagFormat::id3v2,
     carrying(writes(TagFormat::ape, TrueAudioFile::save_ape_tag),
              writes(TagFormat::id3v1, TrueAudioFile::save_id3v1_tag),
              writes(TagFormat::id3v2, id3v2::save_leading_tag))},
    {ContainerKind::asf, "ASF", named(".wma", ".asf"),
     recognised_by(family(asf::kHeaderSignature, 30)),
     asf::read, TagFormat::asf,
     carrying(writes(TagFormat::asf, asf::save_tag))},
};

// Rows are looked up by the number of their kind; every row has its readers, and its primary
// format is one it carries.
constexpr bool one_row_per_kind_in_order() {
  if (std::size(kRows) != kContainerKindCount) return false;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const ContainerRow& row = kRows[i];
    if (row.kind != static_cast<ContainerKind>(i) || row.display_name.empty() || !row.read) return false;
    bool carried = false;
    for (const CarriedFormat& format : row.carries.list()) carried = carried || format.format == row.primary;
    if (!carried) return false;
  }
  return true;
}
static_assert(one_row_per_kind_in_order(), "one complete row per container kind, in the order of the enumeration");

// Extensions are a dot and lower-case letters, digits or "+", and no two kinds share one.
constexpr bool extensions_apart() {
  for (const ContainerRow& row : kRows) {
    if (row.extensions.count == 0) return false;
    for (const std::string_view& extension : row.extensions.list()) {
      if (extension.size() < 2 || extension.front() != '.') return false;
      for (char c : extension.substr(1)) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+')) return false;
      }
      for (const ContainerRow& other : kRows) {
        for (const std::string_view& theirs : other.extensions.list()) {
          if (theirs == extension && &theirs != &extension) return false;
        }
      }
    }
  }
  return true;
}
static_assert(extensions_apart(), "every kind has lower-case extensions of its own");

// Every signature lies within the bytes identification reads, and the kinds of one family agree
// on how many bytes make the family's claim.
constexpr bool signatures_fit() {
  for (const ContainerRow& row : kRows) {
    if (row.signatures.count == 0) return false;
    for (const Signature& signature : row.signatures.list()) {
      size_t end = signature.at + signature.text.size();
      switch (signature.test) {
        case Signature::Test::family:
          if (signature.magic.empty() || signature.window < std::max(signature.magic.size(), end)) return false;
          break;
        case Signature::Test::frame_sync:
          if (!signature.sync) return false;
          break;
        case Signature::Test::general:
          if (signature.text.empty() || std::max(signature.window, end) > kSignatureWindow) return false;
          break;
        case Signature::Test::after_id3v2:
          if (signature.text.empty() || end > kAfterId3v2Size) return false;
          break;
        case Signature::Test::multiplexed:
          if (signature.magic.empty() || signature.text.empty() || end > kStreamHeadSize || !signature.streams)
            return false;
          break;
      }
      if (signature.window > kSignatureWindow) return false;
      for (const ContainerRow& other : kRows) {
        for (const Signature& kin : other.signatures.list()) {
          bool same_family = signature.test == Signature::Test::family && kin.test == Signature::Test::family &&
                             kin.magic == signature.magic;
          if (same_family && kin.window != signature.window) return false;
          // One family's streams are found one way.
          bool same_streams = signature.test == Signature::Test::multiplexed &&
                              kin.test == Signature::Test::multiplexed && kin.magic == signature.magic;
          if (same_streams && kin.streams != signature.streams) return false;
        }
      }
    }
  }
  return true;
}
static_assert(signatures_fit(), "every signature fits the identification window, and a family's kinds agree");

}  // namespace

std::span<const ContainerRow> container_rows() { return kRows; }

const ContainerRow& container_row(ContainerKind kind) { return kRows[static_cast<size_t>(kind)]; }

TagFormat primary_tag_format(ContainerKind kind) { return container_row(kind).primary; }

SaveTag writer_of(ContainerKind kind, TagFormat format) {
  for (const CarriedFormat& carried : container_row(kind).carries.list()) {
    if (carried.format == format) return carried.save;
  }
  return nullptr;
}

bool supports(ContainerKind kind, TagFormat format) { return writer_of(kind, format) != nullptr; }

Result<FileRead> read_file(ByteSource& source, ContainerKind kind, const ReadRequest& request) {
  SONITAG_ASSIGN(FileRead read, container_row(kind).read(source, request));
  // The readers mark what they estimate or what the data contradicts; a length the headers do
  // not give at all is no more exact than an estimate.
  if (request.properties && !read.audio.duration_ms) read.audio.duration_exact = false;
  return read;
}

Result<AudioProperties> read_audio_properties(ByteSource& source, ContainerKind kind, DurationScan duration) {
  ReadRequest request;
  request.tags = false;
  request.properties = true;
  request.duration = duration;
  SONITAG_ASSIGN(FileRead read, read_file(source, kind, request));
  return std::move(read.audio);
}

}  // namespace sonitag
