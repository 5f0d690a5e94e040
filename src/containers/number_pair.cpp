/*
 * Finds the pair that an item key or a native key belongs to, and converts between a pair's two
 * texts and the single text that holds both.
 */
#include "containers/number_pair.h"

#include "containers/text_encoding.h"

namespace sonitag {

const NumberPair* number_pair_of(ItemKey key) {
  for (const NumberPair& pair : kNumberPairs) {
    if (key == pair.number || key == pair.total) return &pair;
  }
  return nullptr;
}

// Compares the number's native key alone, since that one item holds both parts.
const NumberPair* number_pair_of(TagFormat format, std::string_view native) {
  for (const NumberPair& pair : kNumberPairs) {
    if (native_key(pair.number, format) == native) return &pair;
  }
  return nullptr;
}

std::string_view native_key_of(const NumberPair& pair, TagFormat format) {
  return native_key(pair.number, format).value_or(std::string_view());
}

std::optional<PairTexts> split_number_pair(std::string_view text) {
  // The explicit length 2 keeps the NUL in the set; without it the view would end there and be
  // empty.
  size_t split = text.find_first_of(std::string_view("\0/", 2));
  PairTexts pair;
  pair.number = std::string(trim_unicode_white_space(text.substr(0, split)));
  if (pair.number.empty()) return std::nullopt;
  if (split != std::string_view::npos) {
    // A NUL after the total starts another value, which is not part of the pair.
    std::string_view rest = text.substr(split + 1);
    pair.total = std::string(trim_unicode_white_space(rest.substr(0, rest.find('\0'))));
    // An absent total ("7") is accepted, an empty one ("7/") is not.
    if (pair.total->empty()) return std::nullopt;
  }
  return pair;
}

std::optional<std::string> join_number_pair(const std::string* number, const std::string* total) {
  if (number && total) return *number + "/" + *total;
  if (number) return *number;
  // The 0 fills the number's place, because split_number_pair refuses a text such as "/12".
  if (total) return "0/" + *total;
  return std::nullopt;
}

}  // namespace sonitag
