// The chunks that carry readMetadata's common fields among AIFF text chunks.
#pragma once

#include "containers/common_keys.h"

namespace sonitag::aiff {

inline constexpr CommonRow kTextCommonKeys[] = {
    {ItemKey::copyright, "(c) "},
};

}  // namespace sonitag::aiff
