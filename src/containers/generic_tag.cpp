/*
 * Keeps the items of one tag, in list order, to keys its format can name. The adding methods check
 * accepts() first, while items() hands out the list unchecked. The stored view is a separate copy
 * that later item changes do not touch.
 */
#include "containers/generic_tag.h"

#include <algorithm>

namespace sonitag {

bool GenericTag::accepts(ItemKey key) const {
  return key == ItemKey::unknown || native_key(key, format_).has_value();
}

const TagItem* GenericTag::first(ItemKey key) const {
  for (const TagItem& item : items_) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

const std::string* GenericTag::first_text(ItemKey key) const {
  for (const TagItem& item : items_) {
    // A locator or binary item gives null here, so the search goes on to a later item of the same
    // key.
    if (item.key == key && item.text()) return item.text();
  }
  return nullptr;
}

bool GenericTag::push(TagItem item) {
  if (!accepts(item.key)) return false;
  items_.push_back(std::move(item));
  return true;
}

void GenericTag::drop_items(ItemKey key) {
  std::erase_if(items_, [key](const TagItem& item) { return item.key == key; });
}

void GenericTag::set_item(ItemKey key, std::string text) {
  // Checked before the drop, so a refused key loses nothing; accepts() lets unknown through, and
  // dropping that would remove every unknown item.
  if (key == ItemKey::unknown || !accepts(key)) return;
  drop_items(key);
  items_.push_back(TagItem::of_text(key, std::move(text)));
}

void GenericTag::add_item(ItemKey key, std::string text) {
  if (key == ItemKey::unknown || !accepts(key)) return;
  items_.push_back(TagItem::of_text(key, std::move(text)));
}

StoredTag& GenericTag::stored_view() {
  if (!stored_) stored_ = StoredTag{std::string(stored_format_name(format_)), false, {}, {}};
  return *stored_;
}

StoredTag stored_from_generic(const GenericTag& tag) {
  StoredTag stored{std::string(stored_format_name(tag.format())), false, {}, {}};
  for (const TagItem& item : tag.items()) {
    // An item put in through items() may have no native key; its name is then empty.
    std::string key = item.key == ItemKey::unknown ? item.native_key
                                                   : std::string(native_key(item.key, tag.format()).value_or(""));
    // Locators take the text branch.
    if (item.value.type == ItemValue::Type::binary) stored.items.push_back(StoredItem::of_bytes(std::move(key), item.value.bytes));
    else stored.items.push_back(StoredItem::of_text(std::move(key), item.value.text));
  }
  return stored;
}

}  // namespace sonitag
