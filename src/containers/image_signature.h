// The image format of picture bytes, by their leading bytes. Writing a caller's image and reading
// a picture that a tag stores without a format of its own both decide by it.
#pragma once

#include <optional>

#include "containers/bytes.h"
#include "containers/picture.h"

namespace sonitag {

// JPEG, PNG, GIF, TIFF or BMP by the leading bytes, or nothing.
std::optional<PictureFormat> detect_image_format(ByteView bytes);

}  // namespace sonitag
