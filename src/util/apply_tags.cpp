#include "util/apply_tags.h"

#include <type_traits>

#include "containers/tag_fields.h"
#include "util/field_table.h"
#include "util/image_format.h"

namespace sonitag {

namespace {

std::string joined(const std::vector<std::string>& entries) {
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ", ";
    text += entries[i];
  }
  return text;
}

// A field that is present replaces what its row says the tag keeps of it, and the value of the
// items that stand in for it.
void apply(const Stored& store, const std::string& text, GenericTag& tag) {
  tag.set_item(store.key, text);
  update_stand_ins(tag, store.key, {text});
}

// An empty list changes nothing; the entries are stored as one text joined by ", ".
void apply(const Stored& store, const std::vector<std::string>& entries, GenericTag& tag) {
  if (entries.empty()) return;
  tag.drop_items(store.key);
  tag.add_item(store.key, joined(entries));
}

void apply(ArtistsStored, const std::vector<std::string>& artists, GenericTag& tag) {
  if (artists.empty()) return;
  tag.drop_items(ItemKey::track_artist);
  tag.drop_items(ItemKey::track_artists);
  tag.add_item(ItemKey::track_artist, artists.front());
  tag.add_item(ItemKey::track_artists, joined(artists));
}

void apply(YearStored, uint32_t year, GenericTag& tag) {
  std::string text = std::to_string(year);
  tag.set_item(ItemKey::year, text);
  tag.set_item(ItemKey::recording_date, text);
}

void apply(const PositionStored& store, const ApiPosition& position, GenericTag& tag) {
  if (position.no) tag.set_item(store.number, std::to_string(*position.no));
  if (position.of) tag.set_item(store.total, std::to_string(*position.of));
}

void apply(CoverStored, const ApiImage& image, GenericTag& tag) { set_front_cover(tag, picture_from_api_image(image)); }

template <class Row>
constexpr bool is_position = std::is_same_v<std::remove_cvref_t<decltype(Row::store)>, PositionStored>;

template <class Row>
void apply_row(const Row& row, const ApiAudioTags& record, GenericTag& tag) {
  const auto& value = std::invoke(row.where, record);
  if (value) apply(row.store, *value, tag);
}

}  // namespace

// The fields in the order of their rows, but that the positions are written together, where the
// first of them stands: track, then disc, then the album artists.
void apply_tags(const ApiAudioTags& record, GenericTag& tag) {
  bool positions_done = false;
  for_each_field<ApiAudioTags>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    if constexpr (is_position<Row>) {
      if (std::exchange(positions_done, true)) return;
      for_each_field<ApiAudioTags>([&](const auto& position) {
        if constexpr (is_position<std::remove_cvref_t<decltype(position)>>) apply_row(position, record, tag);
      });
    } else {
      apply_row(row, record, tag);
    }
  });
}

}  // namespace sonitag
