// The format-neutral form of one tag, and the set of tags read from one file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "containers/bytes.h"
#include "containers/container_kind.h"
#include "containers/item_key.h"
#include "containers/picture.h"
#include "containers/read_warning.h"
#include "containers/stored_tag.h"

namespace sonitag {

struct ItemValue {
  enum class Type { text, locator, binary };
  Type type = Type::text;
  std::string text;  // text and locator values
  Bytes bytes;       // binary values

  static ItemValue of_text(std::string text) { return {Type::text, std::move(text), {}}; }
  static ItemValue of_locator(std::string url) { return {Type::locator, std::move(url), {}}; }
  static ItemValue of_binary(Bytes bytes) { return {Type::binary, {}, std::move(bytes)}; }
  bool operator==(const ItemValue&) const = default;
};

// Where a reader found an item among the entries of its tag (a Vorbis field, an MP4 item atom),
// and how many items it made of that entry ("TRACKNUMBER=3/12" makes two): a save that keeps the
// stored forms writes the entry as it was stored while every one of them is there
// (SaveOptions::stored_forms).
struct ItemSource {
  uint32_t entry = 0;
  uint32_t items = 1;
};

struct TagItem {
  ItemKey key = ItemKey::unknown;
  std::string native_key;  // the key as read, for ItemKey::unknown only
  ItemValue value;
  std::string language = "XXX";  // the ID3v2 comment frame's language
  std::string description;       // the ID3v2 comment frame's description
  std::optional<ItemSource> source;  // where it was read from; no part of its value

  static TagItem of_text(ItemKey key, std::string text) {
    TagItem item;
    item.key = key;
    item.value = ItemValue::of_text(std::move(text));
    return item;
  }

  const std::string* text() const { return value.type == ItemValue::Type::text ? &value.text : nullptr; }
  bool operator==(const TagItem& other) const {
    return key == other.key && native_key == other.native_key && value == other.value && language == other.language &&
           description == other.description;
  }
};

class GenericTag {
 public:
  explicit GenericTag(TagFormat format) : format_(format) {}

  TagFormat format() const { return format_; }
  // The version of the format the tag was read in, where the format has versions (ID3v2: 2, 3 or
  // 4); 0 for a tag made anew.
  uint8_t version() const { return version_; }
  void set_version(uint8_t version) { version_ = version; }
  std::vector<TagItem>& items() { return items_; }
  const std::vector<TagItem>& items() const { return items_; }
  std::vector<EmbeddedPicture>& pictures() { return pictures_; }
  const std::vector<EmbeddedPicture>& pictures() const { return pictures_; }
  bool empty() const { return items_.empty() && pictures_.empty(); }
  // The tag as the file stores it, when the read was asked to keep it (StoredView::keep).
  std::optional<StoredTag>& stored() { return stored_; }
  const std::optional<StoredTag>& stored() const { return stored_; }
  // The stored view, begun empty when the tag has none yet.
  StoredTag& stored_view();
  // What the read of the tag stepped over, in file order.
  ReadWarnings& warnings() { return warnings_; }
  const ReadWarnings& warnings() const { return warnings_; }

  // True when the tag format has a native key for `key`; items of other keys are not stored.
  bool accepts(ItemKey key) const;
  // The first item of `key`, in list order.
  const TagItem* first(ItemKey key) const;
  // The text of the first item of `key` that holds text.
  const std::string* first_text(ItemKey key) const;

  // Stores an item as read, unknown keys included. Returns false when the format refuses the key.
  bool push(TagItem item);
  void drop_items(ItemKey key);
  // Replaces every item of `key` with one text item; does nothing when the format refuses the key.
  void set_item(ItemKey key, std::string text);
  // Appends one text item; does nothing when the format refuses the key.
  void add_item(ItemKey key, std::string text);

  bool operator==(const GenericTag&) const = default;

 private:
  TagFormat format_;
  uint8_t version_ = 0;
  std::vector<TagItem> items_;
  std::vector<EmbeddedPicture> pictures_;
  std::optional<StoredTag> stored_;
  ReadWarnings warnings_;
};

// The stored view of a tag whose items keep their native keys: ID3v1 fields, RIFF INFO items and
// AIFF text chunks, named by their native keys.
StoredTag stored_from_generic(const GenericTag& tag);

}  // namespace sonitag
