#include "util/common_fields.h"

#include "containers/common_keys.h"
#include "containers/number_text.h"
#include "util/tags_from_tag.h"

namespace sonitag {

namespace {

template <class T>
void fill(std::optional<T>& field, std::optional<T>&& from) {
  if (!field) field = std::move(from);
}

// An empty list stands for none: tags_from_tag gives one whenever a tag exists.
void fill_list(std::optional<std::vector<std::string>>& field, std::optional<std::vector<std::string>>&& from) {
  if (!field || (field->empty() && from && !from->empty())) field = std::move(from);
}

void fill_record(ApiAudioTags& record, ApiAudioTags&& from) {
  fill(record.title, std::move(from.title));
  fill_list(record.artists, std::move(from.artists));
  fill(record.album, std::move(from.album));
  fill(record.year, std::move(from.year));
  fill(record.genre, std::move(from.genre));
  fill(record.track, std::move(from.track));
  fill_list(record.album_artists, std::move(from.album_artists));
  fill(record.comment, std::move(from.comment));
  fill(record.disc, std::move(from.disc));
  fill(record.image, std::move(from.image));
}

// The texts of the first tag that holds the field.
std::vector<std::string> texts_of(const std::vector<GenericTag*>& tags, CommonKey key) {
  for (const GenericTag* tag : tags) {
    std::vector<std::string> texts = common_texts(*tag, key);
    if (!texts.empty()) return texts;
  }
  return {};
}

std::optional<std::string> text(const std::vector<GenericTag*>& tags, CommonKey key) {
  std::vector<std::string> texts = texts_of(tags, key);
  if (texts.empty()) return std::nullopt;
  return std::move(texts.front());
}

std::optional<std::vector<std::string>> list(const std::vector<GenericTag*>& tags, CommonKey key) {
  std::vector<std::string> texts = texts_of(tags, key);
  if (texts.empty()) return std::nullopt;
  return texts;
}

// Whole beats per minute; a fraction some taggers store ("120.5") is cut off.
std::optional<uint32_t> bpm_of(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  std::string_view whole = *text;
  size_t point = whole.find('.');
  if (point != std::string_view::npos) {
    std::string_view fraction = whole.substr(point + 1);
    if (!parse_u32(fraction) && !fraction.empty()) return std::nullopt;
    whole = whole.substr(0, point);
  }
  return parse_u32(whole);
}

std::optional<bool> flag_of(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  auto number = parse_u32(*text);
  if (!number) return std::nullopt;
  return *number != 0;
}

}  // namespace

CommonFields common_fields(const std::vector<GenericTag*>& tags) {
  CommonFields common;
  for (GenericTag* tag : tags) fill_record(common.tags, tags_from_tag(std::move(*tag)));
  using K = CommonKey;
  common.composers = list(tags, K::composer);
  common.lyricists = list(tags, K::lyricist);
  common.conductor = text(tags, K::conductor);
  common.remixer = text(tags, K::remixer);
  common.lyrics = text(tags, K::lyrics);
  common.bpm = bpm_of(text(tags, K::bpm));
  common.compilation = flag_of(text(tags, K::compilation));
  common.grouping = text(tags, K::grouping);
  common.subtitle = text(tags, K::subtitle);
  common.disc_subtitle = text(tags, K::disc_subtitle);
  common.date = text(tags, K::date);
  common.original_date = text(tags, K::original_date);
  common.label = text(tags, K::label);
  common.catalog_number = text(tags, K::catalog_number);
  common.isrc = text(tags, K::isrc);
  common.copyright = text(tags, K::copyright);
  common.encoded_by = text(tags, K::encoded_by);
  common.title_sort = text(tags, K::title_sort);
  common.artist_sort = text(tags, K::artist_sort);
  common.album_sort = text(tags, K::album_sort);
  common.album_artist_sort = text(tags, K::album_artist_sort);
  common.composer_sort = text(tags, K::composer_sort);
  common.replay_gain = {text(tags, K::track_gain), text(tags, K::track_peak), text(tags, K::album_gain),
                        text(tags, K::album_peak)};
  common.musicbrainz = {text(tags, K::musicbrainz_recording), text(tags, K::musicbrainz_track),
                        text(tags, K::musicbrainz_release), text(tags, K::musicbrainz_release_group),
                        list(tags, K::musicbrainz_artist), list(tags, K::musicbrainz_album_artist)};
  return common;
}

}  // namespace sonitag
