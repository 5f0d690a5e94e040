#include "containers/id3v1/id3v1.h"

#include <algorithm>

#include "containers/genre_list.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/number_text.h"
#include "containers/text_encoding.h"

namespace sonitag::id3v1 {

namespace {

// Field offsets and widths of the ID3v1.1 layout.
struct Field {
  size_t offset;
  size_t width;
};
constexpr Field kTitle{3, 30};
constexpr Field kArtist{33, 30};
constexpr Field kAlbum{63, 30};
constexpr Field kYear{93, 4};
constexpr Field kComment{97, 30};
constexpr Field kCommentV11{97, 28};
constexpr size_t kTrackMarker = 125;  // zero in ID3v1.1, ending the shortened comment
constexpr size_t kTrack = 126;
constexpr size_t kGenre = 127;
constexpr uint8_t kNoGenre = 255;

// A field's text: up to the first zero byte, without the spaces some writers pad with.
std::string field_text(ByteView block, Field field) {
  ByteView bytes = block.subspan(field.offset, field.width);
  auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  size_t length = static_cast<size_t>(end - bytes.begin());
  while (length > 0 && bytes[length - 1] == ' ') --length;
  return latin1_to_utf8(bytes.first(length));
}

void push_text(GenericTag& tag, ItemKey key, std::string text) {
  if (!text.empty()) tag.push(TagItem::of_text(key, std::move(text)));
}

void put_field(Bytes& block, Field field, const std::string* text) {
  if (!text) return;
  Bytes latin1 = utf8_to_latin1(*text);
  size_t length = std::min(latin1.size(), field.width);
  // Reading drops trailing spaces, so a text cut to the field's width ends without them: the
  // next save then writes the same bytes.
  while (length > 0 && latin1[length - 1] == ' ') --length;
  std::copy_n(latin1.begin(), length, block.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

// "TAG" and no fields: it reads as a tag that holds nothing.
Bytes blank_tag() {
  Bytes block(kTagSize, 0);
  std::copy_n("TAG", 3, block.begin());
  block[kGenre] = kNoGenre;
  return block;
}

uint8_t genre_byte(const std::string* genre) {
  if (!genre) return kNoGenre;
  if (auto number = genre_number(*genre)) return *number;
  return parse_u8(*genre).value_or(kNoGenre);
}

}  // namespace

bool is_tag_block(ByteView block) {
  // An APE tag that ends the file has its footer in the last 32 bytes; "TAG" 128 bytes from the
  // end is then a piece of that tag (the "TAG" of its "APETAGEX" header, or an item's text).
  return block.size() == kTagSize && starts_with(block, "TAG") && !equals_at(block, kTagSize - 32, "APETAGEX");
}

bool ends_with_tag(ByteView bytes) { return bytes.size() >= kTagSize && is_tag_block(bytes.subspan(bytes.size() - kTagSize)); }

Result<bool> has_trailing_tag(ByteSource& source, uint64_t not_before) {
  if (source.size() < kTagSize || source.size() - kTagSize < not_before) return false;
  SONITAG_ASSIGN(Bytes marker, source.read_exact(source.size() - kTagSize, 3));
  if (!starts_with(marker, "TAG")) return false;
  SONITAG_ASSIGN(Bytes footer, source.read_exact(source.size() - 32, 8));
  return !starts_with(footer, "APETAGEX");
}

Result<std::optional<GenericTag>> read_trailing_tag(ByteSource& source, uint64_t not_before) {
  if (source.size() < kTagSize || source.size() - kTagSize < not_before) return std::optional<GenericTag>();
  SONITAG_ASSIGN(Bytes block, source.read_exact(source.size() - kTagSize, kTagSize));
  if (!is_tag_block(block)) return std::optional<GenericTag>();
  return std::optional(parse_tag(block));
}

GenericTag parse_tag(ByteView block) {
  GenericTag tag(TagFormat::id3v1);
  push_text(tag, ItemKey::track_title, field_text(block, kTitle));
  push_text(tag, ItemKey::track_artist, field_text(block, kArtist));
  push_text(tag, ItemKey::album_title, field_text(block, kAlbum));
  push_text(tag, ItemKey::year, field_text(block, kYear));
  bool v11 = block[kTrackMarker] == 0 && block[kTrack] != 0;
  push_text(tag, ItemKey::comment, field_text(block, v11 ? kCommentV11 : kComment));
  if (v11) push_text(tag, ItemKey::track_number, std::to_string(block[kTrack]));
  if (auto name = genre_name(block[kGenre])) push_text(tag, ItemKey::genre, std::string(*name));
  return tag;
}

std::optional<Bytes> build_tag(const GenericTag& tag) {
  // The fields are the item keys with a native key in ID3v1.
  bool any = std::any_of(tag.items().begin(), tag.items().end(), [](const TagItem& item) {
    return item.text() && item.key != ItemKey::unknown && native_key(item.key, TagFormat::id3v1);
  });
  if (!any) return std::nullopt;

  Bytes block(kTagSize, 0);
  std::copy_n("TAG", 3, block.begin());
  put_field(block, kTitle, tag.first_text(ItemKey::track_title));
  put_field(block, kArtist, tag.first_text(ItemKey::track_artist));
  put_field(block, kAlbum, tag.first_text(ItemKey::album_title));
  put_field(block, kYear, tag.first_text(ItemKey::year));
  put_field(block, kCommentV11, tag.first_text(ItemKey::comment));
  if (const std::string* track = tag.first_text(ItemKey::track_number)) block[kTrack] = parse_u8(*track).value_or(0);
  block[kGenre] = genre_byte(tag.first_text(ItemKey::genre));
  return block;
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions&) {
  // As reading does, a tag must not begin inside the leading ID3v2 tag.
  SONITAG_ASSIGN(uint64_t leading_end, id3v2::leading_tag_end(file));
  SONITAG_ASSIGN(bool has_tag, has_trailing_tag(file, leading_end));
  return replace_trailing_tag(tag, file, has_tag, leading_end);
}

Result<Edit> replace_trailing_tag(const GenericTag& tag, ByteSource& file, bool has_tag, uint64_t not_before) {
  Edit edit(file.size());
  edit.keep(0, file.size() - (has_tag ? kTagSize : 0));
  std::optional<Bytes> block = build_tag(tag);
  if (!block && has_tag) {
    // Without the tag, the 128 bytes before it end the file; where they start with "TAG" they would
    // read as a tag, and its next save would write over the stream. A blank tag keeps them in it.
    EditSource after(file, edit);
    SONITAG_ASSIGN(bool exposed, has_trailing_tag(after, not_before));
    if (exposed) block = blank_tag();
  }
  if (block) edit.add(*block);
  return edit;
}

}  // namespace sonitag::id3v1
