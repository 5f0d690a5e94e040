/*
 * Both overloads branch on the PictureData mode: `bytes` fills the data and leaves the size field
 * alone, any other mode empties the data and records the size.
 */
#include "containers/picture_data.h"

#include <limits>

#include "containers/byte_pool.h"
#include "containers/image_signature.h"

namespace sonitag {

namespace {

// Clamps instead of wrapping: 4294967296 becomes 4294967295, not 0.
uint32_t counted(size_t size) {
  return size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(size);
}

}  // namespace

void keep_picture_data(EmbeddedPicture& picture, ByteView bytes, size_t size, PictureData pictures) {
  if (pictures == PictureData::bytes) {
    picture.data = picture_bytes(bytes);
    return;
  }
  picture.data = PictureBytes();
  picture.described_size = counted(size);
}

void keep_picture_data(StoredPicture& picture, ByteView bytes, size_t size, PictureData pictures, bool shared) {
  if (pictures == PictureData::bytes) {
    if (!shared) picture.data = picture_bytes(bytes);
    return;
  }
  picture.data = PictureBytes();
  picture.size = counted(size);
  // A MIME text already stored wins; an unrecognised image leaves the field empty.
  if (!picture.mime_type.empty()) return;
  std::optional<PictureFormat> format = detect_image_format(bytes);
  if (format && format->type != PictureFormat::Type::other) picture.mime_type = mime_text(*format);
}

}  // namespace sonitag
