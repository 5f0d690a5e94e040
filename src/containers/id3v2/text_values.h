// The structured values of text frames: genre references ("TCON") and number pairs ("TRCK",
// "TPOS").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/number_pair.h"

namespace sonitag::id3v2 {

// The genres of one NUL-free piece of a "TCON" text: "(17)Rock" gives "Rock" twice, "RX" gives
// "Remix", "CR" "Cover", a number up to 191 its genre name; anything else stays as it is.
std::vector<std::string> genre_components(std::string_view piece);

// The pair a "TRCK" or "TPOS" frame holds, or null for any other frame.
const NumberPair* pair_of_frame(std::string_view id);

// The two texts of a "TRCK" or "TPOS" frame.
struct PairTexts {
  std::string number;
  std::optional<std::string> total;
};

// Splits a "TRCK" or "TPOS" text at the first NUL or "/" and trims both parts; the total ends at
// a further NUL. Nothing when the number part is empty or the total part is there but empty ("7/",
// "/3").
std::optional<PairTexts> split_number_pair(std::string_view text);

}  // namespace sonitag::id3v2
