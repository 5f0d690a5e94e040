/*
 * Builds one record of common fields from several tags. The texts of each tag are gathered by key
 * first, then the field table drives a walk in which each field is taken from the earliest tag
 * that yields a value for it. Front covers are handled last and apart, since they are moved out of
 * the tags rather than parsed from texts. The order of the tags therefore decides which value
 * wins.
 */
#include "util/common_fields.h"

#include <type_traits>

#include "containers/number_text.h"
#include "containers/tag_fields.h"
#include "util/field_table.h"
#include "util/tags_from_tag.h"
#include "util/value_parsing.h"

namespace sonitag {

namespace {

// Whole beats per minute; a fraction some taggers store ("120.5") is cut off.
std::optional<uint32_t> bpm_of(const std::string& text) {
  std::string_view whole = text;
  size_t point = whole.find('.');
  if (point != std::string_view::npos) {
    std::string_view fraction = whole.substr(point + 1);
    // The fraction must still be a number or empty: "120.5" and "120." both give 120, while
    // "120.x" gives no value at all.
    if (!parse_u32(fraction) && !fraction.empty()) return std::nullopt;
    whole = whole.substr(0, point);
  }
  return parse_u32(whole);
}

std::optional<bool> flag_of(const std::string& text) {
  auto number = parse_u32(text);
  if (!number) return std::nullopt;
  return *number != 0;
}

const std::vector<std::string>& texts_of(const KeyTexts& texts, ItemKey key) {
  static const std::vector<std::string> kNone;
  // The unknown key is caught before it can serve as an index; the static empty list keeps the
  // returned reference valid.
  return key == ItemKey::unknown ? kNone : texts[static_cast<size_t>(key)];
}

const std::string* first_of(const KeyTexts& texts, ItemKey key) {
  const std::vector<std::string>& values = texts_of(texts, key);
  return values.empty() ? nullptr : &values.front();
}

// A field's value in one tag, by where its row says the tag keeps it. Lists are given as stored,
// a value an entry.
template <class Value>
std::optional<Value> stored_value(const Stored& store, const KeyTexts& texts) {
  // The fallback is used when the key has no texts, not when its text fails to parse: an
  // unreadable number under the key gives no value from this tag, even if the fallback holds a
  // good one.
  const ItemKey key = texts_of(texts, store.key).empty() ? store.fallback : store.key;
  if constexpr (std::is_same_v<Value, std::vector<std::string>>) {
    const std::vector<std::string>& values = texts_of(texts, key);
    if (values.empty()) return std::nullopt;
    return values;
  } else {
    const std::string* text = first_of(texts, key);
    if (!text) return std::nullopt;
    if constexpr (std::is_same_v<Value, std::string>) return *text;
    else if constexpr (std::is_same_v<Value, uint32_t>) return bpm_of(*text);
    else return flag_of(*text);
  }
}
std::optional<std::vector<std::string>> value_of(ArtistsStored, const KeyTexts& texts) {
  // The artist list is preferred, with the single artist key as its fallback.
  return stored_value<std::vector<std::string>>(stored(ItemKey::track_artists, ItemKey::track_artist), texts);
}
// The year item's when there is one, as readTags reads it.
std::optional<uint32_t> value_of(YearStored, const KeyTexts& texts) {
  const std::string* text = first_of(texts, ItemKey::year);
  if (!text) text = first_of(texts, ItemKey::recording_date);
  return text ? parse_year(*text) : std::nullopt;
}
std::optional<ApiPosition> value_of(const PositionStored& store, const KeyTexts& texts) {
  auto number = [&](ItemKey key) -> std::optional<uint32_t> {
    const std::string* text = first_of(texts, key);
    return text ? parse_u32(*text) : std::nullopt;
  };
  ApiPosition position{number(store.number), number(store.total)};
  // Either half alone makes a position, which ends the search: if the first tag has only number 3
  // and the next only total 12, the result is 3 with no total.
  if (!position.no && !position.of) return std::nullopt;
  return position;
}

// Fills every field of `record` from the first of the tags that has it.
template <class Record>
void fill(Record& record, const std::vector<KeyTexts>& tags) {
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    auto& member = std::invoke(row.where, record);
    using Store = std::remove_cvref_t<decltype(row.store)>;
    // A row that is itself a record is filled by recursion over the same tags, so its fields may
    // come from different tags.
    if constexpr (!is_stored<Row>) {
      fill(member, tags);
    } else if constexpr (!std::is_same_v<Store, CoverStored>) {
      // Each pass overwrites the member, so a tag whose text does not parse leaves it empty and
      // the next tag is tried.
      for (const KeyTexts& texts : tags) {
        if constexpr (std::is_same_v<Store, Stored>) {
          member = stored_value<PropertyValue<std::remove_cvref_t<decltype(member)>>>(row.store, texts);
        } else {
          member = value_of(row.store, texts);
        }
        if (member) break;
      }
      // As in readTags' record, the lists are there, empty, whenever the file has a tag.
      using Value = PropertyValue<std::remove_cvref_t<decltype(member)>>;
      if constexpr (std::is_same_v<Record, ApiAudioTags> && std::is_same_v<Value, std::vector<std::string>>) {
        // Limited to the ApiAudioTags fields; lists in other records stay absent when no tag has
        // them, as these do when there are no tags.
        if (!member && !tags.empty()) member.emplace();
      }
    }
  });
}

}  // namespace

CommonFields common_fields(const std::vector<GenericTag*>& tags) {
  std::vector<KeyTexts> texts;
  texts.reserve(tags.size());
  for (const GenericTag* tag : tags) texts.push_back(key_texts(*tag));
  CommonFields common;
  fill(common, texts);
  for (GenericTag* tag : tags) {
    // The assignment is intended: it stores the cover and tests whether there was one. Tags after
    // the first with a cover keep theirs.
    if ((common.tags.image = take_cover(*tag))) break;
  }
  return common;
}

}  // namespace sonitag
