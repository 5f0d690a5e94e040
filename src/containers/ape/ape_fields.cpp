#include "containers/ape/ape_fields.h"

#include <algorithm>
#include <optional>

#include "containers/ape/ape_cover.h"
#include "containers/number_pair.h"

namespace sonitag::ape {

namespace {

ItemValue value_of(const RawItem& item) {
  std::string text(text_of(item.value));
  switch (item.type) {
    case ValueType::binary: return ItemValue::of_binary(item.value);
    case ValueType::locator: return ItemValue::of_locator(std::move(text));
    case ValueType::text: break;
  }
  return ItemValue::of_text(std::move(text));
}

Bytes bytes_of_text(std::string_view text) {
  ByteView bytes = view_of(text);
  return Bytes(bytes.begin(), bytes.end());
}

RawItem raw_of(std::string key, const ItemValue& value) {
  switch (value.type) {
    case ItemValue::Type::binary: return {std::move(key), ValueType::binary, false, value.bytes};
    case ItemValue::Type::locator: return {std::move(key), ValueType::locator, false, bytes_of_text(value.text)};
    case ItemValue::Type::text: break;
  }
  return {std::move(key), ValueType::text, false, bytes_of_text(value.text)};
}

RawItem* find_key(std::vector<RawItem>& items, std::string_view key) {
  auto found = std::find_if(items.begin(), items.end(),
                            [&](const RawItem& item) { return equals_ignoring_ascii_case(item.key, key); });
  return found == items.end() ? nullptr : &*found;
}

// A further value of the item's key, after a NUL.
void join_value(RawItem& item, std::string_view text) {
  item.value.push_back(0);
  ByteView bytes = view_of(text);
  item.value.insert(item.value.end(), bytes.begin(), bytes.end());
}

const EmbeddedPicture* first_front_cover(const GenericTag& tag) {
  auto found = std::find_if(tag.pictures().begin(), tag.pictures().end(),
                            [](const EmbeddedPicture& picture) { return picture.kind == kPictureFrontCover; });
  return found == tag.pictures().end() ? nullptr : &*found;
}

}  // namespace

GenericTag generic_from_items(const std::vector<RawItem>& items, TagReading reading) {
  GenericTag tag(TagFormat::ape);
  for (const RawItem& raw : items) {
    if (auto cover = front_cover_of(raw, reading.pictures)) {
      tag.pictures().push_back(std::move(*cover));
      continue;
    }
    ItemKey key = item_key(TagFormat::ape, raw.key);
    const NumberPair* pair = number_pair_of(key);
    if (pair && raw.type == ValueType::text) {
      // Split at the first "/", both parts exactly as they stand.
      std::string_view text = text_of(raw.value);
      size_t slash = text.find('/');
      tag.push(TagItem::of_text(pair->number, std::string(text.substr(0, slash))));
      if (slash != std::string_view::npos) tag.push(TagItem::of_text(pair->total, std::string(text.substr(slash + 1))));
      continue;
    }
    TagItem item;
    // A number item that is not text cannot be split; it keeps its own key.
    item.key = pair ? ItemKey::unknown : key;
    if (item.key == ItemKey::unknown) item.native_key = raw.key;
    if (raw.type != ValueType::text) {
      item.value = value_of(raw);
      tag.push(std::move(item));
      continue;
    }
    // Several values of a key stand in one item, separated by NUL: an item each, as ID3v2's text
    // frames give; the writer joins them again.
    std::string_view text = text_of(raw.value);
    while (true) {
      size_t nul = text.find('\0');
      item.value = ItemValue::of_text(std::string(text.substr(0, nul)));
      tag.push(item);
      if (nul == std::string_view::npos) break;
      text.remove_prefix(nul + 1);
    }
  }
  return tag;
}

StoredTag stored_from_items(const std::vector<RawItem>& items, bool v1, PictureData pictures) {
  StoredTag stored;
  stored.format = v1 ? "APEv1" : "APEv2";
  size_t front_covers = 0;  // the generic tag's pictures, in the order generic_from_items makes them
  for (const RawItem& raw : items) {
    if (auto cover = stored_cover_of(raw, front_covers, pictures)) {
      if (cover->generic_picture) ++front_covers;
      stored.pictures.push_back(std::move(*cover));
      continue;
    }
    if (raw.type == ValueType::binary) {
      stored.items.push_back(StoredItem::of_bytes(raw.key, raw.value));
      continue;
    }
    std::string_view text = text_of(raw.value);
    if (raw.type == ValueType::locator) {
      stored.items.push_back(StoredItem::of_text(raw.key, std::string(text)));
      continue;
    }
    while (true) {
      size_t nul = text.find('\0');
      stored.items.push_back(StoredItem::of_text(raw.key, std::string(text.substr(0, nul))));
      if (nul == std::string_view::npos) break;
      text.remove_prefix(nul + 1);
    }
  }
  return stored;
}

std::vector<RawItem> items_from_generic(const GenericTag& tag, const std::vector<RawItem>& read_only) {
  // One pass over the items: each key is written once, the text items of it joined by NUL, and an
  // item of an unknown key gives way to a mapped item of the same name, wherever that stands.
  // "Track", "Disc" and the front cover are composed first, and follow the items.
  std::vector<RawItem> composed;
  for (const NumberPair& pair : kNumberPairs) {
    if (auto text = join_number_pair(tag.first_text(pair.number), tag.first_text(pair.total))) {
      composed.push_back(raw_of(std::string(native_key_of(pair, TagFormat::ape)), ItemValue::of_text(*text)));
    }
  }
  if (const EmbeddedPicture* cover = first_front_cover(tag)) composed.push_back(front_cover_item(*cover));
  std::vector<RawItem> items;
  std::vector<bool> mapped;  // per item of `items`
  for (const TagItem& item : tag.items()) {
    if (number_pair_of(item.key)) continue;
    const bool known = item.key != ItemKey::unknown;
    std::string key = item.native_key;
    if (known) {
      auto native = native_key(item.key, TagFormat::ape);
      if (!native) continue;
      key = std::string(*native);
    } else if (find_key(composed, key)) {
      continue;
    }
    if (RawItem* same = find_key(items, key)) {
      size_t at = static_cast<size_t>(same - items.data());
      if (known == mapped[at] && same->type == ValueType::text && item.value.type == ItemValue::Type::text) {
        join_value(*same, item.value.text);
        continue;
      }
      if (!known || mapped[at]) continue;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
      mapped.erase(mapped.begin() + static_cast<std::ptrdiff_t>(at));
    }
    items.push_back(raw_of(std::move(key), item.value));
    mapped.push_back(known);
  }
  for (RawItem& made : composed) items.push_back(std::move(made));

  // Read-only items of the old tag are carried over, the first of each key, in place of an item
  // of the same key.
  std::vector<std::string> carried;
  for (const RawItem& kept : read_only) {
    if (std::any_of(carried.begin(), carried.end(), [&](const std::string& k) { return equals_ignoring_ascii_case(k, kept.key); }))
      continue;
    carried.push_back(kept.key);
    if (RawItem* same = find_key(items, kept.key)) {
      *same = kept;
    } else {
      items.push_back(kept);
    }
  }
  return items;
}

void keys_as_stored(std::vector<RawItem>& items, const std::vector<RawItem>& stored) {
  for (RawItem& item : items) {
    ItemKey key = item_key(TagFormat::ape, item.key);
    if (key == ItemKey::unknown) continue;
    auto same = std::find_if(stored.begin(), stored.end(),
                             [&](const RawItem& old) { return item_key(TagFormat::ape, old.key) == key; });
    if (same != stored.end()) item.key = same->key;
  }
}

void in_stored_order(std::vector<RawItem>& items, const std::vector<RawItem>& stored) {
  std::vector<std::pair<size_t, RawItem>> placed;
  for (RawItem& item : items) {
    size_t at = stored.size();
    for (size_t i = 0; i < stored.size() && at == stored.size(); ++i) {
      if (equals_ignoring_ascii_case(stored[i].key, item.key)) at = i;
    }
    if (at < stored.size()) item.key = stored[at].key;
    placed.emplace_back(at, std::move(item));
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  items.clear();
  for (auto& [at, item] : placed) items.push_back(std::move(item));
}

}  // namespace sonitag::ape
