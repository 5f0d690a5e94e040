// The genre list that genre numbers of ID3v1, ID3v2 and MP4 index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sonitag {

inline constexpr size_t kGenreCount = 192;

// The name of genre `number` (0 to 191).
std::optional<std::string_view> genre_name(size_t number);

// The number of a genre name, compared exactly (letter case counts).
std::optional<uint8_t> genre_number(std::string_view name);

}  // namespace sonitag
