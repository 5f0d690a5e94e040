#include "containers/tag_fields.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>

#include "containers/tag_format_table.h"

namespace sonitag {

namespace {

// The rows of a format, in priority order: its own, then those it shares with another format.
std::vector<const CommonRow*> rows_in_order(TagFormat format) {
  std::vector<const CommonRow*> rows;
  const TagFormatRow& row = tag_format_row(format);
  for (const CommonRow& own : row.common_keys) rows.push_back(&own);
  for (const CommonRow& shared : row.shared_common_keys) rows.push_back(&shared);
  return rows;
}

const std::vector<const CommonRow*>& rows_of(TagFormat format) {
  // Built for all formats on the first call and then shared. The vectors hold pointers into the
  // format table, so its rows must live as long as the program.
  static const std::array<std::vector<const CommonRow*>, kTagFormatCount> kRows = [] {
    std::array<std::vector<const CommonRow*>, kTagFormatCount> rows;
    for (size_t f = 0; f < kTagFormatCount; ++f) rows[f] = rows_in_order(static_cast<TagFormat>(f));
    return rows;
  }();
  return kRows[static_cast<size_t>(format)];
}

// The text a row finds in an item, or nothing when the item is not of the row.
std::optional<std::string> text_for(const CommonRow& row, BinaryText binary_text, const TagItem& item) {
  // An item that already carries a mapped key never matches a row, even if its native key is the
  // same.
  if (item.key != ItemKey::unknown || !equals_ignoring_ascii_case(item.native_key, row.native)) return std::nullopt;
  if (item.value.type != ItemValue::Type::binary) {
    // An empty row description accepts any item description. Binary items skip this test and leave
    // the decision to binary_text.
    if (!row.description.empty() && !equals_ignoring_ascii_case(item.description, row.description)) return std::nullopt;
    return item.value.text;
  }
  // Values the generic tag keeps as bytes: lyrics and identifiers of ID3v2, numbers and flags of MP4.
  return binary_text ? binary_text(row, item) : std::nullopt;
}

// Splits at each NUL and keeps empty parts: "a\0b" adds "a" and "b", and an empty text adds one
// empty text.
void append_values(std::vector<std::string>& texts, std::string_view text) {
  while (true) {
    size_t nul = text.find('\0');
    texts.emplace_back(text.substr(0, nul));
    if (nul == std::string_view::npos) return;
    text.remove_prefix(nul + 1);
  }
}

void split_at_slashes(std::vector<std::string>& texts) {
  // The views in the loop point into `texts`, so the parts are gathered apart and replace it only
  // at the end. "3//12" becomes "3", "" and "12".
  std::vector<std::string> split;
  for (std::string_view text : texts) {
    while (true) {
      size_t slash = text.find('/');
      split.emplace_back(text.substr(0, slash));
      if (slash == std::string_view::npos) break;
      text.remove_prefix(slash + 1);
    }
  }
  texts = std::move(split);
}

// True when `item` is one the row finds: by its native key and description, whatever its value.
bool of_row(const TagItem& item, std::string_view native, std::string_view description) {
  return item.key == ItemKey::unknown && equals_ignoring_ascii_case(item.native_key, native) &&
         (description.empty() || equals_ignoring_ascii_case(item.description, description));
}

const CommonRow* written_row(TagFormat format, ItemKey key) {
  // Rows come in priority order, so a format's own native key wins over one it shares.
  for (const CommonRow* row : rows_of(format)) {
    if (row->key == key) return row;
  }
  return nullptr;
}

// The values as the items of one key hold them in the format.
std::vector<std::string> listed(TagFormat format, const std::vector<std::string>& values) {
  const ListForm form = tag_format_row(format).lists;
  if (form == ListForm::items || values.size() < 2) return values;
  // The length is given because a view made from the literal "\0" alone would end at the NUL and
  // be empty. With one_text, "a" and "b" become "a; b".
  std::string_view separator = form == ListForm::nul_joined ? std::string_view("\0", 1) : std::string_view("; ");
  std::string joined;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) joined += separator;
    joined += values[i];
  }
  return {joined};
}

// The row by which `item` stands in for `key`, or null.
const CommonRow* stand_in_row(TagFormat format, ItemKey key, const TagItem& item) {
  for (const CommonRow& row : tag_format_row(format).stand_ins) {
    // Without a binary_text function, only items with a non-binary value can stand in.
    if (row.key == key && text_for(row, nullptr, item)) return &row;
  }
  return nullptr;
}

TagItem unknown_item(std::string native, std::string description, ItemValue value) {
  TagItem item;
  item.native_key = std::move(native);
  item.description = std::move(description);
  item.value = std::move(value);
  return item;
}

}  // namespace

bool has_place(TagFormat format, ItemKey key) {
  if (is_mapped(key)) return native_key(key, format).has_value();
  return written_row(format, key) != nullptr;
}

void remove_key(GenericTag& tag, ItemKey key) {
  if (ReadsAsKeyAlone stands_in = tag_format_row(tag.format()).reads_as_key_alone) {
    std::erase_if(tag.items(), [&](const TagItem& item) { return stands_in(key, item); });
  }
  std::erase_if(tag.items(), [&](const TagItem& item) { return stand_in_row(tag.format(), key, item) != nullptr; });
  drop_key(tag, key);
}

std::optional<std::string> stand_in_text(const GenericTag& tag, ItemKey key) {
  for (const TagItem& item : tag.items()) {
    if (const CommonRow* row = stand_in_row(tag.format(), key, item)) {
      if (auto text = text_for(*row, nullptr, item)) return text;
    }
  }
  return std::nullopt;
}

void update_stand_ins(GenericTag& tag, ItemKey key, const std::vector<std::string>& values) {
  auto& items = tag.items();
  auto first = std::find_if(items.begin(), items.end(),
                            [&](const TagItem& item) { return stand_in_row(tag.format(), key, item) != nullptr; });
  if (first == items.end()) return;
  // Copied before the erase, which invalidates `first`; each new item takes its native key and
  // description from this copy.
  TagItem model = *first;
  model.source.reset();  // a new value, not the stored one
  const auto at = first - items.begin();
  std::erase_if(items, [&](const TagItem& item) { return stand_in_row(tag.format(), key, item) != nullptr; });
  std::vector<TagItem> updated;
  for (std::string& value : listed(tag.format(), values)) {
    model.value = ItemValue::of_text(std::move(value));
    updated.push_back(model);
  }
  items.insert(items.begin() + at, updated.begin(), updated.end());
}

void drop_key(GenericTag& tag, ItemKey key) {
  if (is_mapped(key)) return tag.drop_items(key);
  BinaryText binary_text = tag_format_row(tag.format()).binary_text;
  std::erase_if(tag.items(), [&](const TagItem& item) {
    // Checks all rows of the key, not just the one used for writing, so a value stored under an
    // alternative name does not survive.
    for (const CommonRow* row : rows_of(tag.format())) {
      if (row->key == key && text_for(*row, binary_text, item)) return true;
    }
    return false;
  });
}

// Adds to what the tag holds and replaces nothing; to set a key, drop or remove its old values
// first.
void add_values(GenericTag& tag, ItemKey key, const std::vector<std::string>& values) {
  if (is_mapped(key)) {
    for (std::string& value : listed(tag.format(), values)) tag.add_item(key, std::move(value));
    return;
  }
  const CommonRow* row = written_row(tag.format(), key);
  if (!row) return;
  BinaryValue binary_value = tag_format_row(tag.format()).binary_value;
  for (std::string& value : listed(tag.format(), values)) {
    // A value kept as bytes holds what tells it apart (a UFID frame's owner), as a read one does.
    std::optional<Bytes> bytes = binary_value ? binary_value(*row, value) : std::nullopt;
    if (bytes) tag.push(unknown_item(std::string(row->native), {}, ItemValue::of_binary(std::move(*bytes))));
    else tag.push(unknown_item(std::string(row->native), std::string(row->description), ItemValue::of_text(std::move(value))));
  }
}

void drop_custom(GenericTag& tag, std::string_view name) {
  CustomFieldOf custom_field = tag_format_row(tag.format()).custom_field;
  if (!custom_field) return;
  // A name that belongs to a known key goes through that key here and in add_custom, so both reach
  // the same items.
  CustomField field = custom_field(name);
  if (field.key != ItemKey::unknown) return drop_key(tag, field.key);
  std::erase_if(tag.items(), [&](const TagItem& item) { return of_row(item, field.native, field.description); });
}

void add_custom(GenericTag& tag, std::string_view name, const std::vector<std::string>& values) {
  CustomFieldOf custom_field = tag_format_row(tag.format()).custom_field;
  if (!custom_field) return;
  CustomField field = custom_field(name);
  if (field.key != ItemKey::unknown) return add_values(tag, field.key, values);
  for (std::string& value : listed(tag.format(), values)) {
    tag.push(unknown_item(field.native, field.description, ItemValue::of_text(std::move(value))));
  }
}

void set_pictures(GenericTag& tag, std::vector<EmbeddedPicture> pictures) {
  const TagFormatRow& row = tag_format_row(tag.format());
  // The last of each kind and description stays, where the first of them stood; of the two file
  // icons (kinds 1 and 2), ID3v2 and FLAC keep one each, whatever its description.
  auto same_place = [&](const EmbeddedPicture& a, const EmbeddedPicture& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == 1 || a.kind == 2) return true;
    return row.one_picture_per_kind_and_description && a.description.value_or("") == b.description.value_or("");
  };
  {
    for (size_t i = 0; i < pictures.size(); ++i) {
      for (size_t j = i + 1; j < pictures.size(); ++j) {
        if (same_place(pictures[i], pictures[j])) {
          // The later picture takes the earlier one's slot: kinds 1, 3, 1 end as the second kind 1
          // picture, then kind 3. Stepping j back after the erase makes the loop look at the
          // picture that moved into its place.
          pictures[i] = std::move(pictures[j]);
          pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(j--));
        }
      }
    }
  }
  if (row.front_cover_first) {
    auto front = std::find_if(pictures.begin(), pictures.end(),
                              [](const EmbeddedPicture& picture) { return picture.kind == kPictureFrontCover; });
    // Rotating, unlike swapping, keeps the order of the others: back, front, artist becomes front,
    // back, artist.
    if (front != pictures.end()) std::rotate(pictures.begin(), front, front + 1);
  }
  if (row.set_pictures) return row.set_pictures(tag, std::move(pictures));
  tag.pictures() = std::move(pictures);
}

KeyTexts key_texts(const GenericTag& tag) {
  KeyTexts texts;
  // The row that gave each key its texts: a later item of an earlier row replaces them.
  std::array<size_t, kItemKeyCount> from_row;
  // SIZE_MAX marks a key no row has supplied yet, so the first match of any row is taken.
  from_row.fill(SIZE_MAX);
  const std::vector<const CommonRow*>& rows = rows_of(tag.format());
  BinaryText binary_text = tag_format_row(tag.format()).binary_text;
  for (const TagItem& item : tag.items()) {
    if (is_mapped(item.key)) {
      if (const std::string* text = item.text()) append_values(texts[static_cast<size_t>(item.key)], *text);
      continue;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      size_t key = static_cast<size_t>(rows[r]->key);
      // If row 2 supplied a key and a later item matches row 0, the texts of row 2 are cleared and
      // further row 2 items are skipped. Items of the same row add up. The loop goes on after a
      // match, since one item may match rows of several keys.
      if (r > from_row[key]) continue;
      auto text = text_for(*rows[r], binary_text, item);
      if (!text) continue;
      if (r < from_row[key]) {
        texts[key].clear();
        from_row[key] = r;
      }
      append_values(texts[key], *text);
    }
  }
  for (const CommonRow& row : tag_format_row(tag.format()).stand_ins) {
    auto& held = texts[static_cast<size_t>(row.key)];
    if (!held.empty() || tag.first(row.key)) continue;
    if (auto text = stand_in_text(tag, row.key)) append_values(held, *text);
  }
  for (ItemKey key : tag_format_row(tag.format()).slash_joined) split_at_slashes(texts[static_cast<size_t>(key)]);
  return texts;
}

}  // namespace sonitag
