#include "containers/vorbis/vorbis_comments.h"

#include "containers/base64.h"
#include "containers/number_pair.h"
#include "containers/picture_block.h"
#include "containers/picture_data.h"
#include "containers/stored_entries.h"
#include "containers/text_encoding.h"

namespace sonitag::vorbis {

namespace {

constexpr std::string_view kPictureField = "METADATA_BLOCK_PICTURE";
constexpr std::string_view kLegacyCoverField = "COVERART";

// Field names are ASCII 0x20 to 0x7D without "=".
bool is_valid_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (c < 0x20 || c > 0x7D || c == '=') return false;
  }
  return true;
}

// The image format of a COVERART value, by its first eight bytes.
PictureFormat legacy_cover_format(ByteView data) {
  using Type = PictureFormat::Type;
  if (data.size() >= 8) {
    if (starts_with(data, "\x89PNG\r\n\x1A\n")) return PictureFormat::of(Type::png);
    if (starts_with(data, "\xFF\xD8")) return PictureFormat::of(Type::jpeg);
    if (starts_with(data, "GIF87a") || starts_with(data, "GIF89a")) return PictureFormat::of(Type::gif);
    if (starts_with(data, "BM")) return PictureFormat::of(Type::bmp);
    if (starts_with(data, std::string_view("II*\0", 4)) || starts_with(data, std::string_view("MM\0*", 4))) {
      return PictureFormat::of(Type::tiff);
    }
  }
  return PictureFormat::other("image/");
}

EmbeddedPicture legacy_cover(TransientBytes bytes, std::optional<uint64_t> whole, PictureData pictures) {
  EmbeddedPicture picture;
  picture.format = legacy_cover_format(bytes.bytes());
  if (pictures == PictureData::bytes) picture.data = bytes.release();
  else keep_picture_data(picture, bytes.bytes(), static_cast<size_t>(whole.value_or(bytes.size())), pictures);
  picture.kind = kPictureOther;
  return picture;
}

// What a read that describes pictures decodes of a picture field first: enough for the fields of a
// picture block before its data, unless its MIME text and description are longer.
constexpr size_t kDescribedText = 4 * 1366;

// The bytes of a picture field, and, where only its first bytes are decoded (a read that
// describes pictures), the number of all of them. A described picture's text is checked for its
// length and its first characters only.
struct FieldBytes {
  std::optional<TransientBytes> bytes;
  std::optional<uint64_t> whole;
};
FieldBytes field_bytes(std::string_view value, PictureData pictures, bool all = false) {
  if (pictures == PictureData::bytes || all || value.size() <= kDescribedText || value.size() % 4 != 0) {
    return {base64_decode(value), std::nullopt};
  }
  size_t padding = value.back() == '=' ? (value[value.size() - 2] == '=' ? 2 : 1) : 0;
  return {base64_decode(value.substr(0, kDescribedText)), value.size() / 4 * 3 - padding};
}

// A METADATA_BLOCK_PICTURE or COVERART field, decoded once for the tag and its stored view. One
// that does not decode is dropped from the tag and stays a field of the stored view; false then.
bool add_picture_field(std::string_view key, std::string_view value, GenericTag& tag, StoredTag* stored,
                       PictureData pictures) {
  bool legacy = equals_ignoring_ascii_case(key, kLegacyCoverField);
  FieldBytes field = field_bytes(value, pictures);
  if (field.bytes && !legacy && field.whole && !decode_picture_block(field.bytes->bytes(), pictures, field.whole)) {
    // The fields of the block run past what was decoded: all of it after all.
    field = field_bytes(value, pictures, true);
  }
  std::optional<TransientBytes>& bytes = field.bytes;
  std::optional<EmbeddedPicture> picture;
  // Where the generic tag keeps the picture, whose bytes the stored view then shares.
  std::optional<size_t> generic_at;
  if (bytes && !legacy) picture = decode_picture_block(bytes->bytes(), pictures, field.whole);
  if (picture || (bytes && legacy)) generic_at = tag.pictures().size();
  std::optional<StoredPicture> kept;
  if (stored && bytes) {
    if (legacy) {
      kept.emplace();
      kept->generic_picture = generic_at;
      keep_picture_data(*kept, bytes->bytes(), static_cast<size_t>(field.whole.value_or(bytes->size())), pictures, true);
    } else {
      kept = stored_picture_block(bytes->bytes(), generic_at, pictures, field.whole);
    }
  }
  if (bytes && legacy) picture = legacy_cover(std::move(*bytes), field.whole, pictures);
  bool decoded = picture.has_value();
  if (picture) tag.pictures().push_back(std::move(*picture));
  if (stored) {
    if (kept) stored->pictures.push_back(std::move(*kept));
    else stored->items.push_back(StoredItem::of_text(std::string(key), utf8_lossy(view_of(value))));
  }
  return decoded;
}

// The key a field is written with, or nothing for items that make no field.
std::optional<std::string_view> field_key(const TagItem& item) {
  if (item.value.type == ItemValue::Type::binary) return std::nullopt;
  if (item.key == ItemKey::unknown) return std::string_view(item.native_key);
  return native_key(item.key, TagFormat::vorbis_comments);
}

// Appends one field; fails when it is too long for its 32-bit length.
Status put_field(ByteWriter& out, std::string_view key, std::string_view value) {
  uint64_t length = uint64_t{key.size()} + 1 + value.size();
  if (length > UINT32_MAX) return fail(LibError::oversized());
  out.put_u32_le(static_cast<uint32_t>(length));
  out.put_text(key);
  out.put_u8('=');
  out.put_text(value);
  return {};
}

// kid3 and ffmpeg write a position as one field, "TRACKNUMBER=3/12" or "DISCNUMBER=1/2": it gives
// the number and, when the tag has no total field of its own, the total, as an item of the total
// key right after it, so that a later write keeps the total in a field of its own.
void split_number_fields(GenericTag& tag) {
  std::vector<TagItem>& items = tag.items();
  for (const NumberPair& pair : kNumberPairs) {
    bool has_total = tag.first(pair.total) != nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].key != pair.number || !items[i].text()) continue;
      auto split = split_number_pair(*items[i].text());
      if (!split || !split->total) continue;
      items[i].value.text = std::move(split->number);
      if (has_total) continue;
      // Both items come from the one field.
      if (items[i].source) items[i].source->items = 2;
      TagItem total = TagItem::of_text(pair.total, std::move(*split->total));
      total.source = items[i].source;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(total));
      has_total = true;
    }
  }
}

}  // namespace

std::optional<CommentBlock> split_comment_block(ByteView bytes) {
  ByteReader in(bytes);
  auto vendor_length = in.read_u32_le();
  if (!vendor_length) return std::nullopt;
  auto vendor = in.take(*vendor_length);
  if (!vendor) return std::nullopt;
  CommentBlock block{bytes, *vendor, {}, {}, {}};
  auto count = in.read_u32_le();
  // The count is only a bound: fields are taken while they are there, never reserved from it.
  for (uint32_t i = 0; count && i < *count; ++i) {
    ByteReader at_field = in;
    auto length = at_field.read_u32_le();
    auto field = length ? at_field.take(*length) : std::nullopt;
    if (length && !field) block.cut_field = in.position();
    if (!field) break;
    block.fields.push_back(*field);
    in = at_field;
  }
  block.rest = in.rest();
  return block;
}

void add_fields(const CommentBlock& block, GenericTag& tag, TagReading reading, BlockPlace place) {
  StoredTag* stored = reading.keeps_stored() ? &tag.stored_view() : nullptr;
  auto skipped = [&](const LibError& why, size_t at) { tag.warnings().push_back(warning_of(why, place.of(at))); };
  const LibError bad_key = LibError::decode(std::nullopt, "OGG: Vorbis comments contain an invalid key");
  for (uint32_t entry = 0; entry < block.fields.size(); ++entry) {
    ByteView field = block.fields[entry];
    // A field begins with its length, four bytes before its text.
    const size_t at = static_cast<size_t>(field.data() - block.bytes.data()) - 4;
    std::string_view text = text_of(field);
    size_t equals = text.find('=');
    std::string_view key = text.substr(0, equals);
    if (equals == std::string_view::npos || !is_valid_key(key)) {
      skipped(bad_key, at);
      continue;
    }
    std::string_view value = text.substr(equals + 1);
    if (equals_ignoring_ascii_case(key, kPictureField) || equals_ignoring_ascii_case(key, kLegacyCoverField)) {
      if (!add_picture_field(key, value, tag, stored, reading.pictures)) {
        skipped(LibError::of(LibErrorKind::bad_picture), at);
      }
      continue;
    }
    TagItem item;
    item.key = item_key(TagFormat::vorbis_comments, key);
    if (item.key == ItemKey::unknown) item.native_key = std::string(key);
    item.value = ItemValue::of_text(utf8_lossy(view_of(value)));
    item.source = ItemSource{entry, 1};
    if (stored) stored->items.push_back(StoredItem::of_text(std::string(key), item.value.text));
    tag.push(std::move(item));
  }
  if (block.cut_field) skipped(LibError::of(LibErrorKind::bad_item_size), *block.cut_field);
  split_number_fields(tag);
}

void add_block(ByteView bytes, GenericTag& tag, TagReading reading, BlockPlace place) {
  if (auto block = split_comment_block(bytes)) return add_fields(*block, tag, reading, place);
  LibError bad_vendor = LibError::decode(std::nullopt, "OGG: File has an invalid vendor string");
  tag.warnings().push_back(warning_of(bad_vendor, place.of(0)));
}

bool has_fields(const GenericTag& tag) {
  for (const TagItem& item : tag.items()) {
    if (field_key(item)) return true;
  }
  return false;
}

Result<Bytes> build_comment_block(const GenericTag& tag, ByteView vendor, Pictures pictures,
                                  const std::vector<ByteView>* stored_fields) {
  StoredEntries stored(tag, stored_fields ? stored_fields->size() : 0);
  if (vendor.size() > UINT32_MAX) return fail(LibError::oversized());
  Bytes block;
  block.reserve(8 + vendor.size());
  ByteWriter out(block);
  out.put_u32_le(static_cast<uint32_t>(vendor.size()));
  out.put_bytes(vendor);
  size_t count_at = block.size();
  out.put_u32_le(0);
  uint32_t count = 0;
  auto put_pictures = [&]() -> Status {
    for (const EmbeddedPicture& picture : tag.pictures()) {
      SONITAG_ASSIGN(Bytes picture_block, encode_picture_block(picture));
      SONITAG_TRY(put_field(out, kPictureField, base64_encode(picture_block)));
      ++count;
    }
    return {};
  };
  if (pictures == Pictures::as_first_fields) SONITAG_TRY(put_pictures());
  for (const TagItem& item : tag.items()) {
    StoredEntries::Use use = stored.use(item);
    if (use == StoredEntries::Use::none) continue;
    if (use == StoredEntries::Use::stored) {
      ByteView field = (*stored_fields)[item.source->entry];
      out.put_u32_le(static_cast<uint32_t>(field.size()));
      out.put_bytes(field);
      ++count;
      continue;
    }
    auto key = field_key(item);
    if (!key) continue;
    if (!is_valid_key(*key)) return fail(LibError::encode(std::nullopt, "OGG: Vorbis comments contain an invalid key"));
    SONITAG_TRY(put_field(out, *key, item.value.text));
    ++count;
  }
  if (pictures == Pictures::as_fields) SONITAG_TRY(put_pictures());
  patch_u32(block, count_at, count, false);
  return block;
}

}  // namespace sonitag::vorbis
