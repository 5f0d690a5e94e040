/*
 * Turns raw fuzzer bytes into a file plus typed values to write into it, and extracts from a file
 * the audio bytes that can be compared before and after a save. The split functions cut the input
 * by its last byte and feed the tail to a FuzzedDataProvider, whose draws fill records by walking
 * the field table. The extractors walk the file with the library's own readers and give nothing
 * when such a walk fails. No state is kept between calls, so the order of draws alone gives a
 * stored input its meaning.
 */
#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "containers/aiff/aiff_file.h"
#include "containers/ape/ape_locate.h"
#include "containers/byte_source.h"
#include "containers/flac/flac_blocks.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"
#include "containers/iff/iff_chunks.h"
#include "containers/monkeys_audio/monkeys_audio_file.h"
#include "containers/mp4/atom.h"
#include "containers/musepack/musepack_file.h"
#include "containers/ogg/ogg_codecs.h"
#include "containers/ogg/ogg_headers.h"
#include "containers/ogg/ogg_page.h"
#include "containers/true_audio/true_audio_file.h"
#include "containers/asf/asf_objects.h"
#include "containers/wav/wav_file.h"
#include "containers/wavpack/wavpack_file.h"
#include "util/field_table.h"

namespace sonitag::fuzz {

namespace {

// Small images of each detected type and one of none, so that cover writes see every branch.
const Bytes kImages[] = {
    {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 2, 0, 0, 0, 3, 8, 2},
    {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xD9},
    {'G', 'I', 'F', '8', '9', 'a', 4, 0, 5, 0, 0, 0, 0},
    {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
};

// Text as a caller can pass it: JavaScript strings reach the library as valid UTF-8, so every
// input byte becomes one character of one to four bytes.
std::string text(FuzzedDataProvider& in, size_t max_length) {
  // max_length bounds the drawn bytes, not the result, which can be up to four times as long.
  std::string raw = in.ConsumeRandomLengthString(max_length), out;
  for (unsigned char c : raw) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0xE0) {  // U+0080 to U+00DF
      // The top two bits go into the lead byte and the low six into the second: 0xC9 becomes 0xC3
      // 0x89, which is U+00C9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0xF0) {  // U+3040 and on: kana
      // Only the low four bits survive, so 0xE5 becomes 0xE3 0x81 0x85, which is U+3045.
      out += "\xE3\x81";
      out += static_cast<char>(0x80 | (c & 0x0F));
    } else {  // U+1F600 and on: outside the basic plane
      out += "\xF0\x9F\x98";
      out += static_cast<char>(0x80 | (c & 0x0F));
    }
  }
  return out;
}

std::vector<std::string> strings(FuzzedDataProvider& in) {
  std::vector<std::string> out(in.ConsumeIntegralInRange<size_t>(0, 3));
  for (std::string& s : out) s = text(in, 24);
  return out;
}

// A value of each shape of the field table, a record by its rows: each optional field there or
// not, a list of up to three.
template <class T>
T fuzzed(FuzzedDataProvider& in) {
  if constexpr (std::is_same_v<T, std::string>) {
    return text(in, 32);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return strings(in);
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return in.ConsumeIntegral<T>();
  } else if constexpr (std::is_same_v<T, bool>) {
    return in.ConsumeBool();
  } else if constexpr (std::is_same_v<T, PictureBytes>) {
    // The range includes both ends, hence the minus one: four images give indexes 0 to 3.
    return kImages[in.ConsumeIntegralInRange<size_t>(0, std::size(kImages) - 1)];
  } else if constexpr (RecordList<T>) {
    // The length is drawn before the elements. Once the input is used up, range draws give their
    // minimum, so later lists come out empty.
    T list(in.ConsumeIntegralInRange<size_t>(0, 3));
    for (auto& element : list) element = fuzzed<typename ElementOf<T>::type>(in);
    return list;
  } else {
    T record{};
    for_each_field<T>([&](const auto& row) {
      using Row = std::remove_cvref_t<decltype(row)>;
      auto& member = std::invoke(row.where, record);
      using Value = PropertyValue<std::remove_cvref_t<decltype(member)>>;
      // Only an optional field spends a draw on its presence; the others go straight to their
      // value. With no input left ConsumeBool gives false, so the remaining optional fields stay
      // absent.
      if (Row::presence == Presence::optional && !in.ConsumeBool()) return;
      member = fuzzed<Value>(in);
    });
    return record;
  }
}

// Each field of a record of changes left, removed or given a value; a group and a position field
// by field.
template <class Record>
void fuzz_changes(FuzzedDataProvider& in, Record& set, Record& removed) {
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    auto& value = std::invoke(row.where, set);
    auto& gone = std::invoke(row.where, removed);
    using Value = PropertyValue<std::remove_cvref_t<decltype(value)>>;
    // A merged group has no state of its own to leave, remove or set, so no draw is spent on it
    // and its fields are changed one by one.
    if constexpr (Row::presence == Presence::merged) {
      fuzz_changes(in, value, gone);
    } else {
      switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 1: mark_removed(gone); break;
        case 2:
          // Such a record is built from its own changes, so it can set one of its fields and
          // remove another at once. That is why both sides are assigned, not just the value.
          // ApiImage is left out and drawn whole below.
          if constexpr (DescribedRecord<Value> && !std::is_same_v<Value, ApiImage>) {
            Value given{}, cleared{};
            fuzz_changes(in, given, cleared);
            value = std::move(given);
            gone = std::move(cleared);
          } else {
            value = fuzzed<Value>(in);
          }
          break;
        default: break;
      }
    }
  });
}

ApiAudioTags record_from(ByteView bytes) {
  FuzzedDataProvider in(bytes.data(), bytes.size());
  return fuzzed<ApiAudioTags>(in);
}

struct ChangesAndOptions {
  MetadataChanges changes;
  WriteOptions options;
};

ChangesAndOptions changes_from(ByteView bytes) {
  FuzzedDataProvider in(bytes.data(), bytes.size());
  ChangesAndOptions out;
  WriteOptions& options = out.options;
  // Options are drawn before the changes; moving a draw changes what existing inputs mean. An
  // empty tail gives index 0 for the version, value 0 for other_tags and exact padding, with no
  // changes at all.
  options.id3v2_version = std::array<uint8_t, 3>{0, 3, 4}[in.ConsumeIntegralInRange<size_t>(0, 2)];
  options.other_tags = static_cast<OtherTags>(in.ConsumeIntegralInRange<int>(0, 2));
  options.padding = in.ConsumeBool() ? Padding::reuse : Padding::exact;
  fuzz_changes(in, out.changes.set, out.changes.removed);
  if (in.ConsumeBool()) out.changes.pictures = fuzzed<std::vector<ApiPicture>>(in);
  for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 2); n > 0; --n) {
    static constexpr const char* kNames[] = {"MOOD", "ARTISTS", "TITLE", "Cover Art (Back)", "X"};
    // The same name can be drawn twice, giving two changes for one key. Values stay nullopt unless
    // the next draw sets them, and a set list may still be empty, which is a different state.
    CustomChange custom{kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)], std::nullopt};
    if (in.ConsumeBool()) custom.values = strings(in);
    out.changes.custom.push_back(std::move(custom));
  }
  return out;
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

uint64_t leading_id3v2_end(ByteSource& source) {
  // A failed read counts as no leading tag, so callers then start at offset 0.
  auto end = id3v2::leading_tag_end(source);
  return end.ok() ? *end : 0;
}

// The check of the stream header that the tags at the end of a file of the kind keep out of, or
// null.
ape::CheckStreamHeader stream_header_check(ContainerKind kind) {
  // There is no default case, so a compiler that checks enum switches can point here when a kind
  // is added.
  switch (kind) {
    case ContainerKind::ape: return monkeys_audio::check_stream_header;
    case ContainerKind::musepack: return musepack::check_stream_header;
    case ContainerKind::wavpack: return wavpack::check_stream_header;
    case ContainerKind::true_audio: return true_audio::check_stream_header;
    case ContainerKind::aac:
    case ContainerKind::aiff:
    case ContainerKind::flac:
    case ContainerKind::mpeg:
    case ContainerKind::mp4:
    case ContainerKind::opus:
    case ContainerKind::vorbis:
    case ContainerKind::speex:
    case ContainerKind::wav:
    case ContainerKind::asf: break;
  }
  return nullptr;
}

// The stream between a leading ID3v2 tag (and an APE tag after it) and the tags at the end.
std::optional<Bytes> stream_between_tags(ByteView file, ByteSource& source, ContainerKind kind) {
  uint64_t begin = leading_id3v2_end(source);
  auto has_id3v1 = id3v1::has_trailing_tag(source, begin);
  if (!has_id3v1.ok()) return std::nullopt;
  // An ID3v1 tag takes the last 128 bytes: a file of 1000 bytes that has one ends its stream at
  // 872.
  uint64_t end = file.size() - (*has_id3v1 ? id3v1::kTagSize : 0);
  if (supports(kind, TagFormat::ape)) {
    auto places = ape::locate_tags(source, begin, stream_header_check(kind));
    if (!places.ok()) return std::nullopt;
    if (places->start) begin = places->start->end();
    // This replaces the end worked out above. Without an APE tag at the end, the locator's own
    // audio_end is used.
    end = places->end ? places->end->offset : places->audio_end;
  }
  // Tags that overlap could put begin after end, and the iterator pair below needs an ordered
  // range inside the file.
  if (begin > end || end > file.size()) return std::nullopt;
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(begin), file.begin() + static_cast<std::ptrdiff_t>(end));
}

std::optional<Bytes> flac_frames(ByteView file, ByteSource& source) {
  auto layout = flac::walk_blocks(source, leading_id3v2_end(source));
  if (!layout.ok()) return std::nullopt;
  // Runs to the end of the file, so bytes after the last frame are compared too.
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(layout->audio_start), file.end());
}

// The lacing and bodies of the codec's pages after its header packets, and the bytes between
// pages; the numbers and checksums of those pages change when the headers are laid out anew, and
// pages of other streams among the header pages move after the new ones.
std::optional<Bytes> ogg_audio_pages(ByteView file, ByteSource& source, const ogg::Codec& codec) {
  auto headers = ogg::scan_headers(source, ogg::ScanUntil::clean_page_end, codec.identification);
  if (!headers.ok() || headers->pages.empty()) return std::nullopt;
  Bytes out;
  uint64_t offset = headers->pages.back().end();
  while (offset < file.size()) {
    auto page = ogg::read_page_header(source, offset);
    if (!page.ok()) {
      // Bytes that do not parse as a page header are kept one at a time, and parsing is tried
      // again at the next byte.
      out.push_back(file[offset++]);
      continue;
    }
    if (page->serial == headers->serial) {
      // The lacing goes in with the body, so a change in how packets are divided shows even when
      // their bytes are equal. Pages with another serial are skipped.
      append(out, page->lacing);
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(page->body_offset()),
                 file.begin() + static_cast<std::ptrdiff_t>(page->end()));
    }
    offset = page->end();
  }
  return out;
}

std::optional<Bytes> mp4_media_data(ByteView file, ByteSource& source) {
  Bytes out;
  mp4::AtomCursor cursor(source, 0, file.size(), mp4::AtomCursor::Overrun::end_walk);
  while (true) {
    auto atom = cursor.next();
    if (!atom.ok()) return std::nullopt;
    if (!*atom) break;
    if ((*atom)->is("mdat")) {
      // An atom's stated end is clamped to the file: one that claims to end at 5000 in a file of
      // 4000 bytes is copied up to 4000. Several mdat atoms are joined in the order the cursor
      // gives them.
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>((*atom)->body_offset()),
                 file.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>((*atom)->end(), file.size())));
    }
  }
  return out;
}

// Everything after the header of an ASF file: the Data Object and the indexes.
std::optional<Bytes> after_asf_header(ByteView file, ByteSource& source) {
  auto layout = asf::read_header(source);
  if (!layout.ok()) return std::nullopt;
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(layout->size), file.end());
}

std::optional<Bytes> sound_chunk(ByteSource& source, const iff::Form& form) {
  auto layout = iff::read_layout(source, form);
  if (!layout.ok()) return std::nullopt;
  const iff::Chunk* chunk = layout->first(form.sound_chunk);
  // A readable layout without a sound chunk gives empty bytes, not nullopt, so it can still be
  // compared; nullopt is for a failed read.
  if (!chunk) return Bytes{};
  auto data = iff::read_data(source, *chunk);
  if (!data.ok()) return std::nullopt;
  return std::move(data).value();
}


// The file, and the bytes that describe what to write into it.
std::pair<ByteView, ByteView> file_and_rest(const uint8_t* data, size_t size) {
  // An empty input has no last byte to read, so both views are empty.
  if (size == 0) return {};
  // The cap keeps the length byte itself out of both parts. With 100 bytes ending in 30, the file
  // is bytes 0 to 68 and the rest bytes 69 to 98. With 10 bytes ending in 200, the rest takes 9
  // and the file is empty.
  size_t record_size = std::min<size_t>(data[size - 1], size - 1);
  size_t file_size = size - 1 - record_size;
  return {ByteView(data, file_size), ByteView(data + file_size, record_size)};
}
}  // namespace

FileAndRecord split_input(const uint8_t* data, size_t size) {
  auto [file, rest] = file_and_rest(data, size);
  // The file stays a view into data, so the input must outlive the result.
  return {file, record_from(rest)};
}

FileAndChanges split_changes(const uint8_t* data, size_t size) {
  auto [file, rest] = file_and_rest(data, size);
  ChangesAndOptions changes = changes_from(rest);
  return {file, std::move(changes.changes), changes.options};
}

std::optional<Bytes> audio_bytes(ByteView file, ContainerKind kind) {
  SpanSource source(file);
  switch (kind) {
    case ContainerKind::mpeg:
    case ContainerKind::ape:
    case ContainerKind::wavpack:
    case ContainerKind::musepack:
    case ContainerKind::true_audio:
    case ContainerKind::aac: return stream_between_tags(file, source, kind);
    case ContainerKind::flac: return flac_frames(file, source);
    case ContainerKind::opus: return ogg_audio_pages(file, source, ogg::kOpus);
    case ContainerKind::vorbis: return ogg_audio_pages(file, source, ogg::kVorbis);
    case ContainerKind::speex: return ogg_audio_pages(file, source, ogg::kSpeex);
    case ContainerKind::mp4: return mp4_media_data(file, source);
    case ContainerKind::wav: return sound_chunk(source, wav::kForm);
    case ContainerKind::aiff: return sound_chunk(source, aiff::kForm);
    case ContainerKind::asf: return after_asf_header(file, source);
  }
  // Reached only for a value that is none of the kinds listed above.
  return std::nullopt;
}

bool stream_found_past_junk(ByteView file, ContainerKind kind) {
  if (kind != ContainerKind::mpeg && kind != ContainerKind::aac) return false;
  SpanSource source(file);
  uint64_t begin = leading_id3v2_end(source);
  // An MPEG or ADTS frame starts with eleven set bits, so 0xFF 0xFB right after the tag gives
  // false and 0x00 there gives true. The size test comes first because it guards both reads.
  // Without a leading tag, begin is 0 and the answer is false.
  return begin > 0 && (begin + 1 >= file.size() || file[begin] != 0xFF || file[begin + 1] < 0xE0);
}

std::vector<ape::RawItem> primary_ape_items(ByteView file, ContainerKind kind) {
  if (primary_tag_format(kind) != TagFormat::ape) return {};
  SpanSource source(file);
  auto places = ape::locate_tags(source, leading_id3v2_end(source), stream_header_check(kind));
  // A failed search and a missing end tag both give an empty list; a tag at the start is not
  // considered.
  if (!places.ok() || !places->end) return {};
  return places->end->items;
}

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  // Unlike assert, this does not depend on NDEBUG, so the check also holds in optimised builds.
  std::abort();
}

}  // namespace sonitag::fuzz
