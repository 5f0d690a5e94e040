/*
 * Translates between cover type codes and picture formats by scanning one table in either
 * direction, so each row serves both reading and writing; code 0 sits outside the table and pairs
 * with the absence of a format.
 */
#include "containers/mp4/cover_types.h"

namespace sonitag::mp4 {

namespace {

struct CoverType {
  uint32_t code;
  PictureFormat::Type format;
};

constexpr CoverType kCoverTypes[] = {
    {12, PictureFormat::Type::gif},
    {13, PictureFormat::Type::jpeg},
    {14, PictureFormat::Type::png},
    {27, PictureFormat::Type::bmp},
};

constexpr uint32_t kNoFormat = 0;

}  // namespace

std::optional<std::optional<PictureFormat>> cover_format(uint32_t type_code) {
  // The typed empty optional fills the outer one; a bare nullopt would mean an unknown code.
  if (type_code == kNoFormat) return std::optional<PictureFormat>();
  for (const CoverType& row : kCoverTypes) {
    if (row.code == type_code) return std::optional(PictureFormat::of(row.format));
  }
  return std::nullopt;
}

std::optional<uint32_t> cover_type_code(const std::optional<PictureFormat>& format) {
  if (!format) return kNoFormat;
  for (const CoverType& row : kCoverTypes) {
    if (row.format == format->type) return row.code;
  }
  return std::nullopt;
}

}  // namespace sonitag::mp4
