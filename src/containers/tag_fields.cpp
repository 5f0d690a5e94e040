#include "containers/tag_fields.h"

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
  static const std::array<std::vector<const CommonRow*>, kTagFormatCount> kRows = [] {
    std::array<std::vector<const CommonRow*>, kTagFormatCount> rows;
    for (size_t f = 0; f < kTagFormatCount; ++f) rows[f] = rows_in_order(static_cast<TagFormat>(f));
    return rows;
  }();
  return kRows[static_cast<size_t>(format)];
}

// The text a row finds in an item, or nothing when the item is not of the row.
std::optional<std::string> text_for(const CommonRow& row, BinaryText binary_text, const TagItem& item) {
  if (item.key != ItemKey::unknown || !equals_ignoring_ascii_case(item.native_key, row.native)) return std::nullopt;
  if (item.value.type != ItemValue::Type::binary) {
    if (!row.description.empty() && !equals_ignoring_ascii_case(item.description, row.description)) return std::nullopt;
    return item.value.text;
  }
  // Values the generic tag keeps as bytes: lyrics and identifiers of ID3v2, numbers and flags of MP4.
  return binary_text ? binary_text(row, item) : std::nullopt;
}

void append_values(std::vector<std::string>& texts, std::string_view text) {
  while (true) {
    size_t nul = text.find('\0');
    texts.emplace_back(text.substr(0, nul));
    if (nul == std::string_view::npos) return;
    text.remove_prefix(nul + 1);
  }
}

}  // namespace

KeyTexts key_texts(const GenericTag& tag) {
  KeyTexts texts;
  // The row that gave each key its texts: a later item of an earlier row replaces them.
  std::array<size_t, kItemKeyCount> from_row;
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
  return texts;
}

}  // namespace sonitag
