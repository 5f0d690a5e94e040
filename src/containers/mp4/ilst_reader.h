// Reading the items of an "ilst" atom.
#pragma once

#include "containers/generic_tag.h"
#include "containers/lib_error.h"
#include "containers/mp4/ilst.h"

namespace sonitag::mp4 {

// The generic tag held by the body of an "ilst" atom. Fails only when the sizes of its atoms do
// not fit together; an item atom that does not parse is kept whole.
// With StoredView::keep the tag carries its stored view; pictures keep their bytes as `reading` asks.
Result<GenericTag> parse_ilst(ByteView body, TagReading reading = {});

}  // namespace sonitag::mp4
