// The entries a tag was read from (Vorbis fields, MP4 item atoms), and which of them a save that
// keeps the stored forms writes again as they were: those of which the tag still holds every item
// the reader made of them (ItemSource).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers/generic_tag.h"

namespace sonitag {

class StoredEntries {
 public:
  StoredEntries(const GenericTag& tag, size_t entries) : left_(entries, 0), written_(entries, false) {
    for (const TagItem& item : tag.items()) {
      if (item.source && item.source->entry < entries) ++left_[item.source->entry];
    }
  }

  enum class Use {
    stored,  // the item's entry is written here, as it was stored
    none,    // its entry was written where an earlier item of it stood
    item,    // the item is written as the field mapping writes it
  };

  Use use(const TagItem& item) {
    if (!item.source || item.source->entry >= left_.size()) return Use::item;
    const uint32_t entry = item.source->entry;
    if (written_[entry]) return Use::none;
    if (left_[entry] != item.source->items) return Use::item;
    written_[entry] = true;
    return Use::stored;
  }

 private:
  std::vector<uint32_t> left_;
  std::vector<bool> written_;
};

}  // namespace sonitag
