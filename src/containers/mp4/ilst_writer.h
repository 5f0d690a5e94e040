// Writing a generic tag as an "ilst" atom.
#pragma once

#include "containers/generic_tag.h"
#include "containers/lib_error.h"
#include "containers/mp4/ilst.h"

namespace sonitag::mp4 {

// The "ilst" atom that stores a generic tag, or no bytes at all when the tag has nothing to store.
Result<Bytes> build_ilst(const GenericTag& tag);

}  // namespace sonitag::mp4
