#include "containers/picture_block.h"

#include <algorithm>

#include "containers/picture_data.h"
#include "containers/picture_dimensions.h"
#include "containers/text_encoding.h"

namespace sonitag {

namespace {

// Picture type, MIME length, description length, four dimensions and data length.
constexpr size_t kFixedFieldsSize = 32;

bool fits_u32(size_t n) { return n <= UINT32_MAX; }

// The fields of a block, pointing into it.
struct BlockFields {
  PictureKind kind = kPictureOther;
  std::string_view mime;  // without the NUL characters some writers end it with
  std::optional<ByteView> description;
  uint32_t width = 0;
  uint32_t height = 0;
  ByteView data;  // all of it, or its first bytes when only those were given
  size_t data_size = 0;
};

// `whole` is the size of the block when `block` holds only its first bytes: the data then needs to
// fit the whole block, and is what of it `block` holds.
std::optional<BlockFields> block_fields(ByteView block, std::optional<uint64_t> whole = std::nullopt) {
  if (block.size() < kFixedFieldsSize) return std::nullopt;
  ByteReader in(block);
  BlockFields fields;
  // Only the last byte of the 32-bit type counts.
  in.skip(3);
  fields.kind = *in.read_u8();

  auto mime_length = in.read_u32_be();
  if (!mime_length) return std::nullopt;
  auto mime = in.take(*mime_length);
  if (!mime || !is_valid_utf8(*mime)) return std::nullopt;
  fields.mime = text_of(*mime);
  while (!fields.mime.empty() && fields.mime.back() == '\0') fields.mime.remove_suffix(1);

  auto description_length = in.read_u32_be();
  if (!description_length) return std::nullopt;
  if (*description_length > 0) {
    // A description that leaves no room for the fields after it is a damaged block.
    if (*description_length >= in.remaining()) return std::nullopt;
    fields.description = *in.take(*description_length);
  }

  auto width = in.read_u32_be();
  auto height = in.read_u32_be();
  // Colour depth and colours used.
  if (!width || !height || !in.skip(8)) return std::nullopt;
  fields.width = *width;
  fields.height = *height;
  auto data_length = in.read_u32_be();
  if (!data_length) return std::nullopt;
  if (whole) {
    if (*data_length > *whole - in.position()) return std::nullopt;
    fields.data = in.rest().first(std::min<size_t>(*data_length, in.remaining()));
    fields.data_size = *data_length;
    return fields;
  }
  auto data = in.take(*data_length);
  if (!data) return std::nullopt;
  fields.data = *data;
  fields.data_size = data->size();
  return fields;
}

}  // namespace

Result<Bytes> encode_picture_block(const EmbeddedPicture& picture) {
  std::string mime = picture.format ? mime_text(*picture.format) : std::string();
  std::string_view description = picture.description ? std::string_view(*picture.description) : std::string_view();
  if (!fits_u32(mime.size()) || !fits_u32(description.size()) || !fits_u32(picture.data.size())) {
    return fail(LibError::oversized());
  }
  PictureDimensions dimensions = picture_dimensions(picture.data);
  Bytes block;
  block.reserve(kFixedFieldsSize + mime.size() + description.size() + picture.data.size());
  ByteWriter out(block);
  out.put_u32_be(picture.kind);
  out.put_u32_be(static_cast<uint32_t>(mime.size()));
  out.put_text(mime);
  out.put_u32_be(static_cast<uint32_t>(description.size()));
  out.put_text(description);
  out.put_u32_be(dimensions.width);
  out.put_u32_be(dimensions.height);
  out.put_u32_be(dimensions.colour_depth);
  out.put_u32_be(dimensions.colours_used);
  out.put_u32_be(static_cast<uint32_t>(picture.data.size()));
  out.put_bytes(picture.data);
  return block;
}

std::optional<EmbeddedPicture> decode_picture_block(ByteView block, PictureData pictures, std::optional<uint64_t> whole) {
  std::optional<BlockFields> fields = block_fields(block, whole);
  if (!fields) return std::nullopt;
  EmbeddedPicture picture;
  picture.kind = fields->kind;
  if (!fields->mime.empty()) picture.format = parse_mime_text(fields->mime);
  if (fields->description && is_valid_utf8(*fields->description)) picture.description = std::string(text_of(*fields->description));
  // The dimensions are computed again on every write.
  keep_picture_data(picture, fields->data, fields->data_size, pictures);
  return picture;
}

std::optional<StoredPicture> stored_picture_block(ByteView block, std::optional<size_t> generic_picture,
                                                  PictureData pictures, std::optional<uint64_t> whole) {
  std::optional<BlockFields> fields = block_fields(block, whole);
  if (!fields) return std::nullopt;
  StoredPicture picture;
  picture.kind = fields->kind;
  picture.mime_type = std::string(fields->mime);
  if (fields->description) picture.description = utf8_lossy(*fields->description);
  picture.width = fields->width;
  picture.height = fields->height;
  picture.generic_picture = generic_picture;
  keep_picture_data(picture, fields->data, fields->data_size, pictures, generic_picture.has_value());
  return picture;
}

}  // namespace sonitag
