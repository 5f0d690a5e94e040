#include "util/image_format.h"

#include "containers/image_signature.h"

namespace sonitag {

EmbeddedPicture picture_from_api_image(const ApiImage& image) {
  EmbeddedPicture picture;
  picture.description = image.description;
  PictureFormat fallback =
      image.mime_type ? parse_mime_text(*image.mime_type) : PictureFormat::of(PictureFormat::Type::jpeg);
  // A caller's image always has its bytes (its conversion requires them).
  if (image.data) picture.data = *image.data;
  picture.format = detect_image_format(picture.data).value_or(fallback);
  picture.kind = kPictureFrontCover;
  return picture;
}

void set_front_cover(GenericTag& tag, EmbeddedPicture picture) {
  auto& pictures = tag.pictures();
  std::erase_if(pictures, [](const EmbeddedPicture& p) { return p.kind == kPictureFrontCover; });
  pictures.insert(pictures.begin(), std::move(picture));
}

std::optional<std::string> mime_text_of(const std::optional<PictureFormat>& format) {
  if (!format || format->type == PictureFormat::Type::other) return std::nullopt;
  return mime_text(*format);
}

}  // namespace sonitag
