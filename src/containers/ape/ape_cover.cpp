#include "containers/ape/ape_cover.h"

#include <algorithm>
#include <string>

#include "containers/image_signature.h"
#include "containers/item_key.h"
#include "containers/picture_data.h"
#include "containers/text_encoding.h"

namespace sonitag::ape {

namespace {

std::string_view extension_of(const std::optional<PictureFormat>& format) {
  if (!format) return "";
  switch (format->type) {
    case PictureFormat::Type::jpeg: return ".jpg";
    case PictureFormat::Type::png: return ".png";
    case PictureFormat::Type::gif: return ".gif";
    case PictureFormat::Type::bmp: return ".bmp";
    case PictureFormat::Type::tiff: return ".tiff";
    case PictureFormat::Type::other: break;
  }
  return "";
}

// Told by the bytes alone, as reading tells the format, so that a cover read without a
// description is written back under the name it had.
std::string unnamed_file_name(ByteView image) {
  return std::string(kFrontCoverKey) + std::string(extension_of(detect_image_format(image)));
}

}  // namespace

std::optional<EmbeddedPicture> front_cover_of(const RawItem& item, PictureData pictures) {
  if (item.type != ValueType::binary || !equals_ignoring_ascii_case(item.key, kFrontCoverKey)) return std::nullopt;
  auto name_end = std::find(item.value.begin(), item.value.end(), uint8_t{0});
  if (name_end == item.value.end()) return std::nullopt;
  ByteView value(item.value);
  ByteView name = value.first(static_cast<size_t>(name_end - item.value.begin()));
  if (!is_valid_utf8(name)) return std::nullopt;

  EmbeddedPicture picture;
  ByteView image = value.subspan(name.size() + 1);
  keep_picture_data(picture, image, pictures);
  if (text_of(name) != unnamed_file_name(image)) picture.description = std::string(text_of(name));
  picture.format = detect_image_format(image);
  picture.kind = kPictureFrontCover;
  return picture;
}

RawItem front_cover_item(const EmbeddedPicture& picture) {
  // A zero byte ends the name; what followed it would be read as image bytes.
  std::string name = picture.description ? picture.description->substr(0, picture.description->find('\0'))
                                         : unnamed_file_name(picture.data);
  Bytes value;
  value.reserve(name.size() + 1 + picture.data.size());
  ByteWriter writer(value);
  writer.put_text(name);
  writer.put_u8(0);
  writer.put_bytes(picture.data);
  return {std::string(kFrontCoverKey), ValueType::binary, false, std::move(value)};
}

}  // namespace sonitag::ape
