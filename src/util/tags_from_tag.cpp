#include "util/tags_from_tag.h"

#include "containers/number_text.h"
#include "containers/tag_format_table.h"
#include "containers/text_encoding.h"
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

// The text of every item of `key`, one entry each; a value that is not text gives an empty one.
std::vector<std::string> whole_items(const GenericTag& tag, ItemKey key) {
  std::vector<std::string> list;
  for (const TagItem& item : tag.items()) {
    if (item.key == key) list.push_back(item.text() ? *item.text() : std::string());
  }
  return list;
}

// The image of a picture, or of a picture a read described: its size then instead of its bytes.
ApiImage image_of(const EmbeddedPicture& picture, PictureBytes data) {
  ApiImage image{std::nullopt, mime_text_of(picture.format), picture.description, picture.described_size};
  if (!picture.described_size) image.data = std::move(data);
  return image;
}

// Every field but the image.
ApiAudioTags text_fields(const GenericTag& tag) {
  ApiAudioTags record;
  record.title = first_item_text(tag, ItemKey::track_title);
  // The artist list when the tag has one; most files carry only the single-artist key, whose
  // artists would otherwise read as none at all. A single artist is taken whole: "Earth, Wind &
  // Fire" is one artist.
  record.artists = tag.first(ItemKey::track_artists) ? list_from_items(tag, ItemKey::track_artists)
                                                     : whole_items(tag, ItemKey::track_artist);
  record.album = first_item_text(tag, ItemKey::album_title);
  record.year = year_of(tag);
  record.genre = first_item_text(tag, ItemKey::genre);
  record.track = position(tag, ItemKey::track_number, ItemKey::track_total);
  record.album_artists = list_from_items(tag, ItemKey::album_artist);
  record.comment = first_item_text(tag, ItemKey::comment);
  record.disc = position(tag, ItemKey::disc_number, ItemKey::disc_total);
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
      size_t comma = text.find(',');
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

ApiAudioTags tags_from_tag(GenericTag&& tag) {
  ApiAudioTags record = text_fields(tag);
  // The cover's bytes move out of the tag, which the caller drops: a cover of a few hundred
  // kilobytes is then never copied on its way to JavaScript.
  if (auto at = front_cover_at(tag)) {
    EmbeddedPicture& cover = tag.pictures()[*at];
    record.image = image_of(cover, std::move(cover.data));
  }
  return record;
}

}  // namespace sonitag
