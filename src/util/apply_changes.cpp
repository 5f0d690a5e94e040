#include "util/apply_changes.h"

#include <type_traits>

#include "containers/tag_fields.h"
#include "containers/tag_format_table.h"
#include "util/field_table.h"
#include "util/image_format.h"
#include "util/tags_from_tag.h"

namespace sonitag {

namespace {

std::vector<std::string> texts_of(const std::string& text) { return {text}; }
std::vector<std::string> texts_of(const std::vector<std::string>& texts) { return texts; }
std::vector<std::string> texts_of(uint32_t number) { return {std::to_string(number)}; }
std::vector<std::string> texts_of(bool flag) { return {flag ? "1" : "0"}; }

// The items of the keys go: to make room for new values, or, `removing`, with whatever would give
// the keys a value without them.
void drop_keys(GenericTag& tag, std::initializer_list<ItemKey> keys, bool removing) {
  for (ItemKey key : keys) {
    if (key == ItemKey::unknown) continue;
    if (removing) remove_key(tag, key);
    else drop_key(tag, key);
  }
}

// A field given null or a value: what the tag held of it goes, and a value takes its place, in
// `key`, or where the format has no place for it, in `fallback`.
template <class T>
void change(const Stored& store, const std::optional<T>& value, bool removed, GenericTag& tag) {
  if (!removed && !value) return;
  drop_keys(tag, {store.key, store.fallback}, !value);
  if (!value) return;
  ItemKey key = has_place(tag.format(), store.key) || store.fallback == ItemKey::unknown ? store.key : store.fallback;
  add_values(tag, key, texts_of(*value));
  update_stand_ins(tag, key, texts_of(*value));
}

// The artists are written as the artists, one value each; the artist list goes, so that they are
// what reading finds.
void change(ArtistsStored, const std::optional<std::vector<std::string>>& artists, bool removed, GenericTag& tag) {
  if (!removed && !artists) return;
  drop_keys(tag, {ItemKey::track_artist, ItemKey::track_artists}, !artists);
  if (artists) add_values(tag, ItemKey::track_artist, *artists);
}

// As writeTags writes a year: in the year and the recording date, where the format has them.
void change(YearStored, const std::optional<uint32_t>& year, bool removed, GenericTag& tag) {
  if (!removed && !year) return;
  drop_keys(tag, {ItemKey::year, ItemKey::recording_date}, !year);
  if (!year) return;
  add_values(tag, ItemKey::year, texts_of(*year));
  add_values(tag, ItemKey::recording_date, texts_of(*year));
}

// The number and the total each on its own.
void change(const PositionStored& store, const std::optional<ApiPosition>& position,
            const std::optional<ApiPosition>& removed, GenericTag& tag) {
  auto one = [&](ItemKey key, std::optional<uint32_t> ApiPosition::*part) {
    std::optional<uint32_t> value = position ? (*position).*part : std::nullopt;
    change(stored(key), value, removed && ((*removed).*part).has_value(), tag);
  };
  one(store.number, &ApiPosition::no);
  one(store.total, &ApiPosition::of);
}

// The front cover alone: a new one takes the place of every front cover, null removes them, and
// the picture that stands in for a missing one; in a format whose first picture reads as the
// front cover whatever it was stored as (MP4), every picture.
void change(CoverStored, const std::optional<ApiImage>& image, bool removed, GenericTag& tag) {
  if (image) return set_front_cover(tag, picture_from_api_image(*image));
  if (!removed) return;
  if (tag_format_row(tag.format()).front_cover_first) return tag.pictures().clear();
  while (auto at = front_cover_at(tag)) tag.pictures().erase(tag.pictures().begin() + static_cast<std::ptrdiff_t>(*at));
}

template <class Record>
void change_fields(const Record& set, const Record& removed, GenericTag& tag) {
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    const auto& value = std::invoke(row.where, set);
    const auto& gone = std::invoke(row.where, removed);
    if constexpr (!is_stored<Row>) {
      change_fields(value, gone, tag);
    } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row.store)>, PositionStored>) {
      change(row.store, value, gone, tag);
    } else {
      change(row.store, value, gone.has_value(), tag);
    }
  });
}

EmbeddedPicture picture_of(const ApiPicture& given) {
  EmbeddedPicture picture = picture_from_api_image(ApiImage{given.data, given.mime_type, given.description});
  picture.kind = given.kind;
  return picture;
}

}  // namespace

void apply_changes(const MetadataChanges& changes, GenericTag& tag) {
  if (changes.pictures) {
    std::vector<EmbeddedPicture> pictures;
    for (const ApiPicture& picture : *changes.pictures) pictures.push_back(picture_of(picture));
    set_pictures(tag, std::move(pictures));
  }
  change_fields(changes.set, changes.removed, tag);
  for (const CustomChange& custom : changes.custom) {
    drop_custom(tag, custom.name);
    if (custom.values) add_custom(tag, custom.name, *custom.values);
  }
}

}  // namespace sonitag
