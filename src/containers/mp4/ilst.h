// The item list ("ilst") of an MP4 file: what its reader and its writer share.
//
// A text item is one UTF-8 "data" atom. Items that hold anything else (numbers, flags, other data
// types) or whose atom does not parse are kept as binary items whose bytes are the item atom's
// body as stored, so that they are written back exactly as they were read.
#pragma once

#include <cstdint>

#include "containers/generic_tag.h"
#include "containers/lib_error.h"

namespace sonitag::mp4 {

// Type codes of "data" atoms.
inline constexpr uint32_t kTypeImplicit = 0;
inline constexpr uint32_t kTypeUtf8 = 1;
inline constexpr uint32_t kTypeUtf16 = 2;

// The item key text of a freeform ("----") atom: "----:<mean>:<name>".
inline constexpr std::string_view kFreeformPrefix = "----:";

}  // namespace sonitag::mp4
