// Frame identifiers: which are well formed, and how the identifiers of versions 2.2 and 2.3 map to
// those of version 2.4.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonitag::id3v2 {

// Three (version 2.2) or four characters, each an upper-case ASCII letter or a digit.
bool is_frame_id(std::string_view id, size_t length);
inline bool is_frame_id(std::string_view id) { return is_frame_id(id, 4); }

// The version 2.4 identifier of a frame read from a tag of version `major`, or nothing when the
// frame has no version 2.4 form and carries nothing worth keeping.
std::optional<std::string> upgraded_frame_id(std::string_view id, uint8_t major);

}  // namespace sonitag::id3v2
