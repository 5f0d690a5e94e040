// The size and colour values written beside a picture in a FLAC picture block, computed from the
// PNG or JPEG bytes themselves.
#pragma once

#include <cstdint>

#include "containers/bytes.h"

namespace sonitag {

struct PictureDimensions {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t colour_depth = 0;  // bits per pixel
  uint32_t colours_used = 0;  // palette entries of an indexed image, else 0
  bool operator==(const PictureDimensions&) const = default;
};

// The dimensions of PNG and JPEG data; all zero for any other data, or when the image's header
// cannot be read.
PictureDimensions picture_dimensions(ByteView data);

}  // namespace sonitag
