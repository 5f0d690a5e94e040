#include "util/common_fields.h"

#include "containers/common_keys.h"
#include "containers/common_texts.h"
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

// The common texts of the tags, primary first: each key from the first tag that holds it.
class Texts {
 public:
  explicit Texts(const std::vector<GenericTag*>& tags) {
    for (const GenericTag* tag : tags) {
      CommonTexts of_tag = common_texts(*tag);
      for (size_t key = 0; key < kCommonKeyCount; ++key) {
        if (texts_[key].empty()) texts_[key] = std::move(of_tag[key]);
      }
    }
  }

  std::optional<std::string> text(CommonKey key) {
    std::vector<std::string>& texts = texts_[static_cast<size_t>(key)];
    if (texts.empty()) return std::nullopt;
    return std::move(texts.front());
  }

  std::optional<std::vector<std::string>> list(CommonKey key) {
    std::vector<std::string>& texts = texts_[static_cast<size_t>(key)];
    if (texts.empty()) return std::nullopt;
    return std::move(texts);
  }

 private:
  CommonTexts texts_;
};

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
  Texts texts(tags);
  for (GenericTag* tag : tags) fill_record(common.tags, tags_from_tag(std::move(*tag)));
  using K = CommonKey;
  common.composers = texts.list(K::composer);
  common.lyricists = texts.list(K::lyricist);
  common.conductor = texts.text(K::conductor);
  common.remixer = texts.text(K::remixer);
  common.lyrics = texts.text(K::lyrics);
  common.bpm = bpm_of(texts.text(K::bpm));
  common.compilation = flag_of(texts.text(K::compilation));
  common.grouping = texts.text(K::grouping);
  common.subtitle = texts.text(K::subtitle);
  common.disc_subtitle = texts.text(K::disc_subtitle);
  common.date = texts.text(K::date);
  common.original_date = texts.text(K::original_date);
  common.label = texts.text(K::label);
  common.catalog_number = texts.text(K::catalog_number);
  common.isrc = texts.text(K::isrc);
  common.copyright = texts.text(K::copyright);
  common.encoded_by = texts.text(K::encoded_by);
  common.title_sort = texts.text(K::title_sort);
  common.artist_sort = texts.text(K::artist_sort);
  common.album_sort = texts.text(K::album_sort);
  common.album_artist_sort = texts.text(K::album_artist_sort);
  common.composer_sort = texts.text(K::composer_sort);
  common.replay_gain = {texts.text(K::track_gain), texts.text(K::track_peak), texts.text(K::album_gain),
                        texts.text(K::album_peak)};
  common.musicbrainz = {texts.text(K::musicbrainz_recording), texts.text(K::musicbrainz_track),
                        texts.text(K::musicbrainz_release), texts.text(K::musicbrainz_release_group),
                        texts.list(K::musicbrainz_artist), texts.list(K::musicbrainz_album_artist)};
  return common;
}

}  // namespace sonitag
