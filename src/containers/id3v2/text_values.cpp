/*
 * Expands the genre notations of ID3v2 into names. genre_components peels the parenthesised
 * references off the front of a text and passes each one, then the remainder, to genre_of. That
 * tries the letter codes, then a number in the genre list, and otherwise keeps the text as it is.
 */
#include "containers/id3v2/text_values.h"

#include <array>

#include "containers/genre_list.h"
#include "containers/text_encoding.h"

namespace sonitag::id3v2 {

namespace {

struct GenreCode {
  std::string_view code;
  std::string_view name;
};

constexpr std::array<GenreCode, 2> kGenreCodes = {{{"RX", "Remix"}, {"CR", "Cover"}}};

// One to three decimal digits, with a leading "+" allowed before one or two of them.
std::optional<size_t> genre_reference(std::string_view component) {
  std::string_view digits = component;
  if (component.size() >= 2 && component.front() == '+') digits.remove_prefix(1);
  // The length limit counts the "+": "+17" gives 17, while "+123" and "1234" stay plain text.
  if (digits.empty() || component.size() > 3) return std::nullopt;
  size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value;
}

std::string genre_of(std::string_view component) {
  for (const GenreCode& code : kGenreCodes) {
    if (component == code.code) return std::string(code.name);
  }
  if (auto number = genre_reference(component)) {
    if (auto name = genre_name(*number)) return std::string(*name);
  }
  return std::string(component);
}

}  // namespace

const NumberPair* pair_of_frame(std::string_view id) { return number_pair_of(TagFormat::id3v2, id); }

std::vector<std::string> genre_components(std::string_view piece) {
  std::vector<std::string> genres;
  // Version 2.3 references: "(17)", possibly followed by more references or a refinement.
  while (!piece.empty() && piece.front() == '(') {
    size_t close = piece.find(')');
    // An unclosed parenthesis is ordinary text, kept whole by the final push.
    if (close == std::string_view::npos) break;
    genres.push_back(genre_of(piece.substr(1, close - 1)));
    piece.remove_prefix(close + 1);
    // Without this return "(17)" would yield an extra empty genre; "(RX)Live" goes on to give
    // "Remix" and "Live".
    if (piece.empty()) return genres;
  }
  genres.push_back(genre_of(piece));
  return genres;
}

}  // namespace sonitag::id3v2
