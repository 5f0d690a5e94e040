// The items that carry readMetadata's common fields in RIFF INFO lists.
#pragma once

#include "containers/common_keys.h"

namespace sonitag::wav {

inline constexpr CommonRow kInfoCommonKeys[] = {
    {ItemKey::composer, "IMUS"},
    {ItemKey::copyright, "ICOP"},
    {ItemKey::encoded_by, "ITCH"},
};

}  // namespace sonitag::wav
