// Reading the items of an "ilst" atom.
#pragma once

#include "containers/generic_tag.h"
#include "containers/lib_error.h"
#include "containers/mp4/ilst.h"

namespace sonitag::mp4 {

// The generic tag held by the body of an "ilst" atom, which begins at `offset` of the file. An item
// atom that does not parse is kept whole; one whose size does not fit the list ends the items
// there, with a warning. With StoredView::keep the tag carries its stored view; pictures keep
// their bytes as `reading` asks.
GenericTag parse_ilst(ByteView body, TagReading reading = {}, uint64_t offset = 0);

}  // namespace sonitag::mp4
