#include "util/tags_from_tag.h"

#include "containers/number_text.h"
#include "containers/tag_fields.h"
#include "containers/tag_format_table.h"
#include "containers/text_encoding.h"
#include "util/field_table.h"
#include "util/image_format.h"
#include "util/value_parsing.h"

namespace sonitag {

namespace {

// The text of the first item of `key`; absent when that item holds no text.
std::optional<std::string> first_item_text(const GenericTag& tag, ItemKey key) {
  const TagItem* item = tag.first(key);
  if (!item || !item->text()) return std::nullopt;
  return *item->text();
}

std::optional<uint32_t> first_number(const GenericTag& tag, ItemKey key) {
  auto text = first_item_text(tag, key);
  return text ? parse_u32(*text) : std::nullopt;
}

std::optional<ApiPosition> position(const GenericTag& tag, ItemKey number, ItemKey total) {
  ApiPosition p{first_number(tag, number), first_number(tag, total)};
  if (!p.no && !p.of) return std::nullopt;
  return p;
}

std::optional<uint32_t> year_of(const GenericTag& tag) {
  auto text = first_item_text(tag, ItemKey::year);
  if (!text) text = first_item_text(tag, ItemKey::recording_date);
  return text ? parse_year(*text) : std::nullopt;
}

std::optional<size_t> first_picture_at(const GenericTag& tag, PictureKind kind) {
  const auto& pictures = tag.pictures();
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i].kind == kind) return i;
  }
  return std::nullopt;
}

// The text of every item of `key`, one entry a value (APE keeps several in one item, separated by
// NUL); a value that is not text gives an empty one.
std::vector<std::string> whole_items(const GenericTag& tag, ItemKey key) {
  std::vector<std::string> list;
  for (const TagItem& item : tag.items()) {
    if (item.key != key) continue;
    std::string_view text = item.text() ? std::string_view(*item.text()) : std::string_view();
    while (true) {
      size_t nul = text.find('\0');
      list.emplace_back(text.substr(0, nul));
      if (nul == std::string_view::npos) break;
      text.remove_prefix(nul + 1);
    }
  }
  return list;
}

// The image of a picture, or of a picture a read described: its size then instead of its bytes.
ApiImage image_of(const EmbeddedPicture& picture, PictureBytes data) {
  ApiImage image{std::nullopt, mime_text_of(picture.format), picture.description, picture.described_size};
  if (!picture.described_size) image.data = std::move(data);
  return image;
}

// A field's value by where its row says the tag keeps it. The image is taken apart, so that its
// bytes may move.
template <class Value>
std::optional<Value> stored_value(const Stored& store, const GenericTag& tag) {
  if constexpr (std::is_same_v<Value, std::string>) {
    if (tag.first(store.key)) return first_item_text(tag, store.key);
    return stand_in_text(tag, store.key);  // ffmpeg's comment
  } else {
    return list_from_items(tag, store.key);
  }
}
// The artist list when the tag has one; most files carry only the single-artist key, whose
// artists would otherwise read as none at all. A single artist is taken whole: "Earth, Wind &
// Fire" is one artist.
std::optional<std::vector<std::string>> value_of(ArtistsStored, const GenericTag& tag) {
  return tag.first(ItemKey::track_artists) ? list_from_items(tag, ItemKey::track_artists)
                                           : whole_items(tag, ItemKey::track_artist);
}
std::optional<uint32_t> value_of(YearStored, const GenericTag& tag) { return year_of(tag); }
std::optional<ApiPosition> value_of(const PositionStored& store, const GenericTag& tag) {
  return position(tag, store.number, store.total);
}
std::optional<ApiImage> value_of(CoverStored, const GenericTag&) { return std::nullopt; }

// Every field but the image.
ApiAudioTags text_fields(const GenericTag& tag) {
  ApiAudioTags record;
  for_each_field<ApiAudioTags>([&](const auto& row) {
    auto& member = std::invoke(row.where, record);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row.store)>, Stored>) {
      member = stored_value<PropertyValue<std::remove_cvref_t<decltype(member)>>>(row.store, tag);
    } else {
      member = value_of(row.store, tag);
    }
  });
  return record;
}

}  // namespace

// In the formats whose row says so, the first picture of kind other stands in for a missing front
// cover.
std::optional<size_t> front_cover_at(const GenericTag& tag) {
  if (auto at = first_picture_at(tag, kPictureFrontCover)) return at;
  return tag_format_row(tag.format()).other_picture_is_cover ? first_picture_at(tag, kPictureOther) : std::nullopt;
}

std::vector<std::string> list_from_items(const GenericTag& tag, ItemKey key) {
  std::vector<std::string> list;
  for (const TagItem& item : tag.items()) {
    if (item.key != key) continue;
    std::string_view text = item.text() ? std::string_view(*item.text()) : std::string_view();
    while (true) {
      size_t comma = text.find_first_of(std::string_view(",\0", 2));
      list.emplace_back(trim_unicode_white_space(text.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      text.remove_prefix(comma + 1);
    }
  }
  return list;
}

ApiAudioTags tags_from_tag(const GenericTag& tag) {
  ApiAudioTags record = text_fields(tag);
  if (auto at = front_cover_at(tag)) {
    const EmbeddedPicture& cover = tag.pictures()[*at];
    record.image = image_of(cover, cover.data);
  }
  return record;
}

std::optional<ApiImage> take_cover(GenericTag& tag) {
  // The cover's bytes move out of the tag, which the caller drops: a cover of a few hundred
  // kilobytes is then never copied on its way to JavaScript.
  auto at = front_cover_at(tag);
  if (!at) return std::nullopt;
  EmbeddedPicture& cover = tag.pictures()[*at];
  return image_of(cover, std::move(cover.data));
}

ApiAudioTags tags_from_tag(GenericTag&& tag) {
  ApiAudioTags record = text_fields(tag);
  record.image = take_cover(tag);
  return record;
}

}  // namespace sonitag
