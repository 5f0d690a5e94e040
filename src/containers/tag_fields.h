// The values of each item key in a tag: the items of a mapped key, and for the keys found by
// their native keys, the items that the rows of the tag's format name.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "containers/common_keys.h"
#include "containers/generic_tag.h"

namespace sonitag {

// The texts of each item key in a tag, by the key's number.
using KeyTexts = std::array<std::vector<std::string>, kItemKeyCount>;

// Every item key's texts in `tag`, in one pass over its items, in tag order. A mapped key has the
// texts of its items; a key found by its native keys every value of the first of its rows that
// the tag holds. Several values stored in one text (APE's NUL-separated lists) are one text each.
// Empty for a key the tag does not hold.
KeyTexts key_texts(const GenericTag& tag);

}  // namespace sonitag
