// The rows of native keys that carry the item keys found by their native keys (readMetadata's
// further common fields): each tag format's rows live in its folder (<format>_common_keys.h), as
// the names the mainstream taggers write and read, and tag_format_table.cpp ties them to the
// formats.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/generic_tag.h"

namespace sonitag {

// A native key of an item key; where several rows give one key, the first one a tag holds gives
// its values, and the first row is the one written. `description` tells apart the items of one
// native key that carry different keys (ID3v2's "TXXX" and "UFID" frames).
struct CommonRow {
  ItemKey key;
  std::string_view native;
  std::string_view description = {};
};

// The text of an item that a format's generic tag keeps as bytes, for the row it matched by its
// native key; null in the formats whose generic tags keep the common fields as text.
using BinaryText = std::optional<std::string> (*)(const CommonRow& row, const TagItem& item);

// The value an item of a row takes to hold `text` where the format keeps it as bytes (ID3v2's
// lyrics and identifiers, MP4's numbers and flags); nothing where it is kept as text.
using BinaryValue = std::optional<Bytes> (*)(const CommonRow& row, std::string_view text);

// Where a tag keeps a free-form field of a name (writeMetadata's `custom`): the item key its
// reader gives such items where the name is one it maps, else ItemKey::unknown and the native key
// and description those items keep.
struct CustomField {
  ItemKey key = ItemKey::unknown;
  std::string native;
  std::string description;
};
using CustomFieldOf = CustomField (*)(std::string_view name);

}  // namespace sonitag
