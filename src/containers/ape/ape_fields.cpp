#include "containers/ape/ape_fields.h"

#include <algorithm>
#include <optional>

#include "containers/item_key.h"

namespace sonitag::ape {

namespace {

// The number keys that share one APE item, written as "number/total".
struct NumberPair {
  ItemKey number;
  ItemKey total;
  std::string_view native;
};
constexpr NumberPair kPairs[] = {
    {ItemKey::track_number, ItemKey::track_total, "Track"},
    {ItemKey::disc_number, ItemKey::disc_total, "Disc"},
};

const NumberPair* pair_of(ItemKey key) {
  for (const NumberPair& pair : kPairs) {
    if (key == pair.number || key == pair.total) return &pair;
  }
  return nullptr;
}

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

// Both texts → "number/total"; the number alone → "number"; the total alone → "0/total".
std::optional<std::string> pair_text(const GenericTag& tag, const NumberPair& pair) {
  const std::string* number = tag.first_text(pair.number);
  const std::string* total = tag.first_text(pair.total);
  if (number && total) return *number + "/" + *total;
  if (number) return *number;
  if (total) return "0/" + *total;
  return std::nullopt;
}

RawItem* find_key(std::vector<RawItem>& items, std::string_view key) {
  auto found = std::find_if(items.begin(), items.end(),
                            [&](const RawItem& item) { return equals_ignoring_ascii_case(item.key, key); });
  return found == items.end() ? nullptr : &*found;
}

}  // namespace

GenericTag generic_from_items(const std::vector<RawItem>& items) {
  GenericTag tag(TagFormat::ape);
  for (const RawItem& raw : items) {
    ItemKey key = item_key(TagFormat::ape, raw.key);
    const NumberPair* pair = pair_of(key);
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
    item.value = value_of(raw);
    tag.push(std::move(item));
  }
  return tag;
}

std::vector<RawItem> items_from_generic(const GenericTag& tag, const std::vector<RawItem>& read_only) {
  std::vector<RawItem> pairs;
  for (const NumberPair& pair : kPairs) {
    if (auto text = pair_text(tag, pair)) pairs.push_back(raw_of(std::string(pair.native), ItemValue::of_text(*text)));
  }
  // The keys that mapped items take, so that an unknown item of the same name gives way.
  std::vector<RawItem> mapped = pairs;
  for (const TagItem& item : tag.items()) {
    if (item.key == ItemKey::unknown || pair_of(item.key)) continue;
    if (auto native = native_key(item.key, TagFormat::ape)) mapped.push_back({std::string(*native), {}, false, {}});
  }

  std::vector<RawItem> items;
  for (const TagItem& item : tag.items()) {
    if (pair_of(item.key)) continue;
    std::string key;
    if (item.key == ItemKey::unknown) {
      if (find_key(mapped, item.native_key)) continue;
      key = item.native_key;
    } else if (auto native = native_key(item.key, TagFormat::ape)) {
      key = std::string(*native);
    } else {
      continue;
    }
    if (!find_key(items, key)) items.push_back(raw_of(std::move(key), item.value));
  }
  for (RawItem& pair : pairs) {
    if (!find_key(items, pair.key)) items.push_back(std::move(pair));
  }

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

}  // namespace sonitag::ape
