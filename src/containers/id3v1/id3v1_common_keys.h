// The fields that carry readMetadata's common fields in ID3v1 tags.
#pragma once

#include "containers/common_keys.h"

namespace sonitag::id3v1 {

inline constexpr CommonRow kCommonKeys[] = {
    {CommonKey::date, "year"},
};

}  // namespace sonitag::id3v1
