// Embedded pictures: image bytes with a role, an optional format and an optional description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "containers/byte_pool.h"
#include "containers/bytes.h"

namespace sonitag {

struct PictureFormat {
  enum class Type { png, jpeg, tiff, bmp, gif, other };
  Type type = Type::jpeg;
  std::string other_text;  // the text an `other` format carries, as given

  static PictureFormat of(Type type) { return {type, {}}; }
  static PictureFormat other(std::string text) { return {Type::other, std::move(text)}; }
  bool operator==(const PictureFormat&) const = default;
};

// The canonical mime text of a format, or the text an `other` format carries.
std::string mime_text(const PictureFormat& format);

// A caller's or a file's mime text as a format: the five known image types by their lower-case
// text ("image/jpg" included), anything else as `other` carrying the text unchanged.
PictureFormat parse_mime_text(std::string_view text);

// The ID3v2 picture types; any other byte value is kept as it is.
using PictureKind = uint8_t;
inline constexpr PictureKind kPictureOther = 0;
inline constexpr PictureKind kPictureFrontCover = 3;
inline constexpr PictureKind kPictureBackCover = 4;

struct EmbeddedPicture {
  PictureBytes data;
  std::optional<std::string> description;
  std::optional<PictureFormat> format;
  PictureKind kind = kPictureOther;
  // The number of its bytes, given where the read described the picture (PictureData::described):
  // `data` is empty then.
  std::optional<uint32_t> described_size = std::nullopt;
  bool operator==(const EmbeddedPicture&) const = default;
};

}  // namespace sonitag
