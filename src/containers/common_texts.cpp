#include "containers/common_texts.h"

#include <climits>
#include <cstdint>
#include <span>

#include "containers/tag_format_table.h"

namespace sonitag {

namespace {

// A row with the item key its native key maps to, looked up once.
struct ResolvedRow {
  const CommonRow* row;
  ItemKey mapped;  // ItemKey::unknown: the row matches items of unknown keys by their native key
};

void resolve(std::vector<ResolvedRow>& out, TagFormat format, std::span<const CommonRow> rows) {
  for (const CommonRow& row : rows) out.push_back({&row, item_key(format, row.native)});
}

// The rows of a format, in priority order: its own, then those it shares with another format.
std::vector<ResolvedRow> resolved_rows(TagFormat format) {
  std::vector<ResolvedRow> rows;
  const TagFormatRow& row = tag_format_row(format);
  resolve(rows, format, row.common_keys);
  resolve(rows, format, row.shared_common_keys);
  return rows;
}

const std::vector<ResolvedRow>& rows_of(TagFormat format) {
  static const std::array<std::vector<ResolvedRow>, kTagFormatCount> kRows = [] {
    std::array<std::vector<ResolvedRow>, kTagFormatCount> rows;
    for (size_t f = 0; f < kTagFormatCount; ++f) rows[f] = resolved_rows(static_cast<TagFormat>(f));
    return rows;
  }();
  return kRows[static_cast<size_t>(format)];
}

// The text a row finds in an item, or nothing when the item is not of the row.
std::optional<std::string> text_for(const CommonRow& row, ItemKey mapped, BinaryText binary_text, const TagItem& item) {
  if (mapped != ItemKey::unknown) {
    if (item.key != mapped || item.value.type == ItemValue::Type::binary) return std::nullopt;
    return item.value.text;
  }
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

CommonTexts common_texts(const GenericTag& tag) {
  CommonTexts texts;
  // The row that gave each key its texts: a later item of an earlier row replaces them.
  std::array<size_t, kCommonKeyCount> from_row;
  from_row.fill(SIZE_MAX);
  const std::vector<ResolvedRow>& rows = rows_of(tag.format());
  BinaryText binary_text = tag_format_row(tag.format()).binary_text;
  for (const TagItem& item : tag.items()) {
    for (size_t r = 0; r < rows.size(); ++r) {
      size_t key = static_cast<size_t>(rows[r].row->key);
      if (r > from_row[key]) continue;
      auto text = text_for(*rows[r].row, rows[r].mapped, binary_text, item);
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
