// The standard unsigned decimal parse: an optional single leading "+", then one or more ASCII
// digits and nothing else, within the range of the type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonitag {

std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max);

inline std::optional<uint32_t> parse_u32(std::string_view text) {
  auto v = parse_unsigned(text, UINT32_MAX);
  return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
}
inline std::optional<uint16_t> parse_u16(std::string_view text) {
  auto v = parse_unsigned(text, UINT16_MAX);
  return v ? std::optional<uint16_t>(static_cast<uint16_t>(*v)) : std::nullopt;
}
inline std::optional<uint8_t> parse_u8(std::string_view text) {
  auto v = parse_unsigned(text, UINT8_MAX);
  return v ? std::optional<uint8_t>(static_cast<uint8_t>(*v)) : std::nullopt;
}

}  // namespace sonitag
