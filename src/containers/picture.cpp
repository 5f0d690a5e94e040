#include "containers/picture.h"

namespace sonitag {

std::string mime_text(const PictureFormat& format) {
  switch (format.type) {
    case PictureFormat::Type::png: return "image/png";
    case PictureFormat::Type::jpeg: return "image/jpeg";
    case PictureFormat::Type::tiff: return "image/tiff";
    case PictureFormat::Type::bmp: return "image/bmp";
    case PictureFormat::Type::gif: return "image/gif";
    case PictureFormat::Type::other: return format.other_text;
  }
  return format.other_text;
}

PictureFormat parse_mime_text(std::string_view text) {
  // No character outside ASCII lower-cases to the ASCII letters of these names, so an ASCII fold
  // decides the same as a full Unicode one.
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  using Type = PictureFormat::Type;
  if (folded == "image/jpeg" || folded == "image/jpg") return PictureFormat::of(Type::jpeg);
  if (folded == "image/png") return PictureFormat::of(Type::png);
  if (folded == "image/tiff") return PictureFormat::of(Type::tiff);
  if (folded == "image/bmp") return PictureFormat::of(Type::bmp);
  if (folded == "image/gif") return PictureFormat::of(Type::gif);
  return PictureFormat::other(std::string(text));
}

}  // namespace sonitag
