/*
 * Parses decimal digits into a number, refusing one beyond the limit before it is computed.
 */
#include "containers/number_text.h"

namespace sonitag {

std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // For max 255 and value 25, digit 5 gives 25 and passes; 6 gives 24 and fails.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace sonitag
