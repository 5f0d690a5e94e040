// Where the item list of a file sits: moov > udta > meta > ilst, as far as those atoms exist.
#pragma once

#include <optional>

#include "containers/mp4/atom.h"

namespace sonitag::mp4 {

struct ItemListPath {
  Atom moov;
  std::optional<Atom> udta, meta, ilst;
  // Where the first missing atom of the path goes: after the last child of the deepest atom
  // that exists, so that a list's trailing padding stays at its end (before a last child stored
  // with size 0, which runs to the end of its parent).
  uint64_t insert_at = 0;
};

// Follows the path down from `moov`. Each level is one fixed step, so damaged files cannot make
// the walk nest any deeper than the path.
Result<ItemListPath> locate_item_list(ByteSource& source, const Atom& moov);

}  // namespace sonitag::mp4
