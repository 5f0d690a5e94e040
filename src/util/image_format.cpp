#include "util/image_format.h"

#include "containers/image_signature.h"
#include "util/tags_from_tag.h"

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
  // Where a picture of kind other served as the cover (ffmpeg's, lame's), the new cover takes its
  // place rather than standing beside a second copy of the old one.
  if (auto at = front_cover_at(tag); at && pictures[*at].kind != kPictureFrontCover) {
    pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(*at));
  }
  std::erase_if(pictures, [](const EmbeddedPicture& p) { return p.kind == kPictureFrontCover; });
  pictures.insert(pictures.begin(), std::move(picture));
}

std::optional<std::string> mime_text_of(const std::optional<PictureFormat>& format) {
  if (!format || format->type == PictureFormat::Type::other) return std::nullopt;
  return mime_text(*format);
}

}  // namespace sonitag
