// The type codes of the "data" atoms of "covr" atoms, per picture format.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/picture.h"

namespace sonitag::mp4 {

// The picture format of a cover type code; nothing inside means no format (code 0). Nothing at
// all for a code that is not a cover type.
std::optional<std::optional<PictureFormat>> cover_format(uint32_t type_code);

// The type code for a picture format, or nothing when MP4 cannot store that format.
std::optional<uint32_t> cover_type_code(const std::optional<PictureFormat>& format);

}  // namespace sonitag::mp4
