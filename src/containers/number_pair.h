// The item keys that ID3v2 ("TRCK", "TPOS"), APE ("Track", "Disc") and MP4 ("trkn", "disk") keep
// together in one native item: a number and its total.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "containers/item_key.h"

namespace sonitag {

struct NumberPair {
  ItemKey number;
  ItemKey total;
};

inline constexpr NumberPair kNumberPairs[] = {
    {ItemKey::track_number, ItemKey::track_total},
    {ItemKey::disc_number, ItemKey::disc_total},
};

// The pair `key` is a part of, or null.
const NumberPair* number_pair_of(ItemKey key);

// The pair whose native key in `format` is `native`, as written ("TRCK"), or null.
const NumberPair* number_pair_of(TagFormat format, std::string_view native);

// The native key that holds both parts of a pair in `format`.
std::string_view native_key_of(const NumberPair& pair, TagFormat format);

// The two texts of a pair held in one text.
struct PairTexts {
  std::string number;
  std::optional<std::string> total;
};

// Splits a pair's text at the first NUL or "/" and trims both parts; the total ends at a further
// NUL. Nothing when the number part is empty or the total part is there but empty ("7/", "/3").
std::optional<PairTexts> split_number_pair(std::string_view text);

// The text of a pair: "3/12", "3" for a number alone, "0/12" for a total alone.
std::optional<std::string> join_number_pair(const std::string* number, const std::string* total);

}  // namespace sonitag
