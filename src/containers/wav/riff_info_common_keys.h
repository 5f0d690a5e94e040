// The items that carry readMetadata's common fields in RIFF INFO lists.
#pragma once

#include "containers/common_keys.h"

namespace sonitag::wav {

inline constexpr CommonRow kInfoCommonKeys[] = {
    {CommonKey::composer, "IMUS"},
    {CommonKey::date, "ICRD"},
    {CommonKey::copyright, "ICOP"},
    {CommonKey::encoded_by, "ITCH"},
};

}  // namespace sonitag::wav
