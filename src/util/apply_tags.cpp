#include "util/apply_tags.h"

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

void replace_text(GenericTag& tag, ItemKey key, const std::optional<std::string>& text) {
  if (text) tag.set_item(key, *text);
}

void replace_position(GenericTag& tag, const std::optional<ApiPosition>& position, ItemKey number, ItemKey total) {
  if (!position) return;
  if (position->no) tag.set_item(number, std::to_string(*position->no));
  if (position->of) tag.set_item(total, std::to_string(*position->of));
}

}  // namespace

void apply_tags(const ApiAudioTags& record, GenericTag& tag) {
  replace_text(tag, ItemKey::track_title, record.title);
  if (record.artists && !record.artists->empty()) {
    tag.drop_items(ItemKey::track_artist);
    tag.drop_items(ItemKey::track_artists);
    tag.add_item(ItemKey::track_artist, record.artists->front());
    tag.add_item(ItemKey::track_artists, joined(*record.artists));
  }
  replace_text(tag, ItemKey::album_title, record.album);
  if (record.year) {
    std::string year = std::to_string(*record.year);
    tag.set_item(ItemKey::year, year);
    tag.set_item(ItemKey::recording_date, year);
  }
  replace_text(tag, ItemKey::genre, record.genre);
  replace_position(tag, record.track, ItemKey::track_number, ItemKey::track_total);
  replace_position(tag, record.disc, ItemKey::disc_number, ItemKey::disc_total);
  if (record.album_artists && !record.album_artists->empty()) {
    tag.drop_items(ItemKey::album_artist);
    tag.add_item(ItemKey::album_artist, joined(*record.album_artists));
  }
  replace_text(tag, ItemKey::comment, record.comment);
  if (record.image) set_front_cover(tag, picture_from_api_image(*record.image));
}

}  // namespace sonitag
