/*
 * Compares the first bytes of a picture with fixed signatures and gives the format of the first
 * match. The order counts: the marks of refused containers are tested ahead of weaker signatures
 * that could match too.
 */
#include "containers/image_signature.h"

#include <algorithm>
#include <initializer_list>

namespace sonitag {

namespace {

bool bytes_at(ByteView bytes, size_t offset, std::initializer_list<uint8_t> expected) {
  // Data shorter than the signature is no match, and the comparison never runs past its end.
  if (bytes.size() < offset + expected.size()) return false;
  return std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::optional<PictureFormat> detect_image_format(ByteView b) {
  using Type = PictureFormat::Type;
  // The mark of an e-book container, which can start like an image.
  if (b.size() >= 68 && equals_at(b, 60, "BOOKMOBI")) return std::nullopt;
  if (bytes_at(b, 0, {0xFF, 0xD8, 0xFF})) return PictureFormat::of(Type::jpeg);
  if (bytes_at(b, 0, {0x89, 0x50, 0x4E, 0x47})) return PictureFormat::of(Type::png);
  if (starts_with(b, "GIF")) return PictureFormat::of(Type::gif);
  if (b.size() >= 12 && equals_at(b, 8, "WEBP")) return std::nullopt;
  // Ten bytes are required because bytes 8 and 9 are read too.
  if (b.size() >= 10 && (bytes_at(b, 0, {0x49, 0x49, 0x2A, 0x00}) || bytes_at(b, 0, {0x4D, 0x4D, 0x00, 0x2A})) &&
      b[8] != 0x43 && b[9] != 0x52)
    return PictureFormat::of(Type::tiff);
  if (starts_with(b, "BM")) return PictureFormat::of(Type::bmp);
  return std::nullopt;
}

}  // namespace sonitag
