// The common fields of readMetadata in one tag, read by the rows of native keys of its format.
#pragma once

#include "containers/common_keys.h"
#include "containers/generic_tag.h"

namespace sonitag {

// Every common key of `tag`, in one pass over its items: every value of the first native key of
// the format's rows for the key that the tag holds, in tag order. Several values stored in one
// text (APE's NUL-separated lists) are one text each. Empty for a key the tag does not hold.
CommonTexts common_texts(const GenericTag& tag);

}  // namespace sonitag
