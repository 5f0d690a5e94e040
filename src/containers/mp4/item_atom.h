// The atoms of one item of an "ilst" atom: its key (a freeform key for "----" atoms) and its
// "data" atoms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "containers/bytes.h"
#include "containers/lib_error.h"
#include "containers/mp4/atom.h"

namespace sonitag::mp4 {

// A "data" atom: a version byte, a 24-bit type code, four bytes of locale, the payload.
struct DataAtom {
  uint32_t type = 0;
  ByteView payload;
};

// An item atom split into its freeform identifier (when it is a "----" atom) and data atoms.
struct ParsedItem {
  std::string key;  // the atom identifier, or "----:<mean>:<name>"
  std::vector<DataAtom> data;
};

// The four characters of an atom identifier.
std::string id_text(uint32_t id);

// The child atoms of `body`, each with its own bytes.
Result<std::vector<std::pair<Atom, ByteView>>> children_of(ByteView body);

// The item atom of identifier `id` whose body is `body`. Fails for a freeform atom without its
// "mean" and "name", and for children that are not well-formed "data" atoms.
Result<ParsedItem> parse_item(uint32_t id, ByteView body);

// The text of a UTF-8 or UTF-16 data atom.
std::optional<std::string> text_of_data(const DataAtom& data);

}  // namespace sonitag::mp4
