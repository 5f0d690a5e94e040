#include "containers/picture_block.h"

#include "containers/byte_pool.h"
#include "containers/picture_dimensions.h"
#include "containers/text_encoding.h"

namespace sonitag {

namespace {

// Picture type, MIME length, description length, four dimensions and data length.
constexpr size_t kFixedFieldsSize = 32;

bool fits_u32(size_t n) { return n <= UINT32_MAX; }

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

std::optional<EmbeddedPicture> decode_picture_block(ByteView block) {
  if (block.size() < kFixedFieldsSize) return std::nullopt;
  ByteReader in(block);
  EmbeddedPicture picture;
  // Only the last byte of the 32-bit type counts.
  in.skip(3);
  picture.kind = *in.read_u8();

  auto mime_length = in.read_u32_be();
  if (!mime_length) return std::nullopt;
  auto mime = in.take(*mime_length);
  if (!mime || !is_valid_utf8(*mime)) return std::nullopt;
  std::string_view mime_text = text_of(*mime);
  while (!mime_text.empty() && mime_text.back() == '\0') mime_text.remove_suffix(1);
  if (!mime_text.empty()) picture.format = parse_mime_text(mime_text);

  auto description_length = in.read_u32_be();
  if (!description_length) return std::nullopt;
  if (*description_length > 0) {
    // A description that leaves no room for the fields after it is a damaged block.
    if (*description_length >= in.remaining()) return std::nullopt;
    ByteView description = *in.take(*description_length);
    if (is_valid_utf8(description)) picture.description = std::string(text_of(description));
  }

  // Width, height, colour depth and colours used are computed again on every write.
  if (!in.skip(16)) return std::nullopt;
  auto data_length = in.read_u32_be();
  if (!data_length) return std::nullopt;
  auto data = in.take(*data_length);
  if (!data) return std::nullopt;
  picture.data = picture_bytes(*data);
  return picture;
}

}  // namespace sonitag
