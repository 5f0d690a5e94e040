// The texts of years and positions as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sonitag {

// Four ASCII digits after optional leading white space; whatever follows them is ignored.
std::optional<uint32_t> parse_year(std::string_view text);

}  // namespace sonitag
