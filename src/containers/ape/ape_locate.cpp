#include "containers/ape/ape_locate.h"

#include "containers/id3v1/id3v1.h"

namespace sonitag::ape {

namespace {

constexpr std::string_view kPreamble = "APETAGEX";

// The header or footer at `offset`, when "APETAGEX" is there. The preamble is looked at first, so
// a stream without a tag costs eight bytes here.
Result<std::optional<TagHeader>> header_at(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(Bytes preamble, source.read_at(offset, kPreamble.size()));
  if (!starts_with(preamble, kPreamble)) return std::optional<TagHeader>();
  SONITAG_ASSIGN(Bytes bytes, source.read_at(offset, kHeaderSize));
  SONITAG_ASSIGN(TagHeader header, parse_header(bytes));
  return std::optional(header);
}

// The items of a tag, which begin at `items_at` of the file.
Status take_items(ByteView items, const TagHeader& header, uint64_t items_at, FoundTag& found) {
  SONITAG_ASSIGN(ParsedItems parsed, parse_items(items, header));
  found.items = std::move(parsed.items);
  move_warnings(parsed.warnings, items_at, found.warnings);
  return {};
}

// The tag whose footer ends at `end`, when the 32 bytes before `end` are a footer.
Result<std::optional<FoundTag>> read_tag_ending_at(ByteSource& source, uint64_t end, uint64_t not_before) {
  if (end < not_before || end - not_before < kHeaderSize) return std::optional<FoundTag>();
  SONITAG_ASSIGN(std::optional<TagHeader> found_footer, header_at(source, end - kHeaderSize));
  if (!found_footer) return std::optional<FoundTag>();
  const TagHeader& footer = *found_footer;
  if (!footer.is_v1() && (footer.flags & kIsHeader) != 0) return std::optional<FoundTag>();  // a header, not a footer
  // A footer always counts itself, whatever its flags say.
  if (footer.size < kHeaderSize) return fail(tag_error("APE tag has an invalid size (< 32)"));
  if (footer.size > end - not_before) return fail(tag_error("APE tag has an invalid size (> file size)"));

  uint64_t items_start = end - footer.size;
  FoundTag found{items_start, footer.size, footer.read_only(), {}, footer.is_v1(), {}};
  if (footer.has_header() && items_start - not_before >= kHeaderSize) {
    SONITAG_ASSIGN(Bytes header, source.read_exact(items_start - kHeaderSize, kPreamble.size()));
    if (starts_with(header, kPreamble)) {
      found.offset -= kHeaderSize;
      found.length += kHeaderSize;
    }
  }
  SONITAG_ASSIGN(Bytes items, source.read_exact(items_start, footer.size - kHeaderSize));
  SONITAG_TRY(take_items(items, footer, items_start, found));
  return std::optional(std::move(found));
}

}  // namespace

Result<std::optional<FoundTag>> read_tag_starting_at(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(std::optional<TagHeader> found_header, header_at(source, offset));
  if (!found_header) return std::optional<FoundTag>();
  const TagHeader& header = *found_header;
  uint64_t length = kHeaderSize + uint64_t{header.size};
  if (length > source.size() - offset)
    return fail(tag_error("Found partial APE tag, but there isn't enough data left in the reader"));
  FoundTag found{offset, length, header.read_only(), {}, header.is_v1(), {}};
  SONITAG_ASSIGN(Bytes items, source.read_exact(offset + kHeaderSize, header.item_bytes()));
  SONITAG_TRY(take_items(items, header, offset + kHeaderSize, found));
  return std::optional(std::move(found));
}

Result<TagPlaces> locate_tags(ByteSource& source, uint64_t leading_end, CheckStreamHeader check) {
  TagPlaces places;
  SONITAG_ASSIGN(places.start, read_tag_starting_at(source, leading_end));
  // The tags at the end begin after the tag at the start: an ID3v1 tag found inside it is a piece
  // of it, and replacing that would cut the start tag.
  places.end_tags_from = places.start ? places.start->end() : leading_end;
  if (check) {
    // A save replaces the tags at the end, so one that began inside the header would take a piece
    // of it along, and the next read would find the header cut.
    SONITAG_ASSIGN(places.end_tags_from, check(source, places.start ? places.start->end() : leading_end));
  }
  SONITAG_ASSIGN(places.has_id3v1, id3v1::has_trailing_tag(source, places.end_tags_from));
  places.audio_end = source.size() - (places.has_id3v1 ? id3v1::kTagSize : 0);
  SONITAG_ASSIGN(places.end, read_tag_ending_at(source, places.audio_end, places.end_tags_from));
  if (places.start && places.end) {
    // A stream that holds nothing but one tag finds it from both sides.
    if (places.end->offset == places.start->offset) {
      places.start.reset();
    } else if (places.end->offset < places.start->end()) {
      return fail(tag_error("APE tag has an invalid size (> file size)"));
    }
  }
  return places;
}

}  // namespace sonitag::ape
