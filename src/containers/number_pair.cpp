#include "containers/number_pair.h"

namespace sonitag {

const NumberPair* number_pair_of(ItemKey key) {
  for (const NumberPair& pair : kNumberPairs) {
    if (key == pair.number || key == pair.total) return &pair;
  }
  return nullptr;
}

const NumberPair* number_pair_of(TagFormat format, std::string_view native) {
  for (const NumberPair& pair : kNumberPairs) {
    if (native_key(pair.number, format) == native) return &pair;
  }
  return nullptr;
}

std::string_view native_key_of(const NumberPair& pair, TagFormat format) {
  return native_key(pair.number, format).value_or(std::string_view());
}

std::optional<std::string> join_number_pair(const std::string* number, const std::string* total) {
  if (number && total) return *number + "/" + *total;
  if (number) return *number;
  if (total) return "0/" + *total;
  return std::nullopt;
}

}  // namespace sonitag
