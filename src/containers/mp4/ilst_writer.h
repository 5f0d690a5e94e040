// Writing a generic tag as an "ilst" atom.
#pragma once

#include <vector>

#include "containers/generic_tag.h"
#include "containers/lib_error.h"
#include "containers/mp4/ilst.h"

namespace sonitag::mp4 {

// The "ilst" atom that stores a generic tag, or no bytes at all when the tag has nothing to store.
// With the item atoms of the list the tag was read from (whole, header included), an atom of which
// the tag still holds every item it was read as is written as it was stored, where the first of
// them stands. The covers follow the items, or with `covers_first` come before them.
Result<Bytes> build_ilst(const GenericTag& tag, const std::vector<ByteView>* stored_atoms = nullptr,
                         bool covers_first = false);

}  // namespace sonitag::mp4
