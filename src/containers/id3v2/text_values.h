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

}  // namespace sonitag::id3v2
