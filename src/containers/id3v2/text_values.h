// The structured values of text frames: genre references ("TCON") and number pairs ("TRCK",
// "TPOS").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/item_key.h"

namespace sonitag::id3v2 {

// The genres of one NUL-free piece of a "TCON" text: "(17)Rock" gives "Rock" twice, "RX" gives
// "Remix", "CR" "Cover", a number up to 191 its genre name; anything else stays as it is.
std::vector<std::string> genre_components(std::string_view piece);

// "TRCK" and "TPOS" each hold a number and a total.
struct PairFrame {
  std::string_view id;
  ItemKey number;
  ItemKey total;
};

// The pair frame with identifier `id`, or of which `key` is a part; null when there is none.
const PairFrame* pair_frame(std::string_view id);
const PairFrame* pair_frame(ItemKey key);

struct NumberPair {
  std::string number;
  std::optional<std::string> total;
};

// Splits a "TRCK" or "TPOS" text at the first NUL or "/" and trims both parts; the total ends at
// a further NUL. Nothing when the number part is empty or the total part is there but empty ("7/",
// "/3").
std::optional<NumberPair> split_number_pair(std::string_view text);

// The text written for a number and a total: "3/12", "3", or "0/12" for a total alone.
std::optional<std::string> join_number_pair(const std::string* number, const std::string* total);

}  // namespace sonitag::id3v2
