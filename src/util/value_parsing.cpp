/*
 * Finds a year by stepping over white space one code point at a time, then building the number
 * digit by digit from the next four bytes.
 */
#include "util/value_parsing.h"

#include "containers/text_encoding.h"

namespace sonitag {

std::optional<uint32_t> parse_year(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    if (!is_unicode_white_space(next_code_point(text, next))) break;
    pos = next;
  }
  if (text.size() - pos < 4) return std::nullopt;
  uint32_t year = 0;
  for (size_t i = pos; i < pos + 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    year = year * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  // Both "2024-05-01" and "20245" end up as 2024 here, and "0099" as 99.
  return year;
}

}  // namespace sonitag
