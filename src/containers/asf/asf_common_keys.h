// The attributes that carry readMetadata's common fields in ASF files, under the names Windows
// Media Player and the mainstream taggers write.
#pragma once

#include "containers/asf/asf_tag.h"
#include "containers/common_keys.h"
#include "containers/number_text.h"

namespace sonitag::asf {

inline constexpr CommonRow kCommonKeys[] = {
    {ItemKey::composer, "WM/Composer"},
    {ItemKey::lyricist, "WM/Writer"},
    {ItemKey::conductor, "WM/Conductor"},
    {ItemKey::remixer, "WM/ModifiedBy"},
    {ItemKey::lyrics, "WM/Lyrics"},
    {ItemKey::bpm, "WM/BeatsPerMinute"},
    {ItemKey::compilation, "WM/IsCompilation"},
    {ItemKey::grouping, "WM/ContentGroupDescription"},
    {ItemKey::subtitle, "WM/SubTitle"},
    {ItemKey::disc_subtitle, "WM/SetSubTitle"},
    {ItemKey::original_date, "WM/OriginalReleaseTime"},
    {ItemKey::original_date, "WM/OriginalReleaseYear"},
    {ItemKey::label, "WM/Publisher"},
    {ItemKey::catalog_number, "WM/CatalogNo"},
    {ItemKey::isrc, "WM/ISRC"},
    {ItemKey::copyright, "Copyright"},
    {ItemKey::encoded_by, "WM/EncodedBy"},
    {ItemKey::title_sort, "WM/TitleSortOrder"},
    {ItemKey::artist_sort, "WM/ArtistSortOrder"},
    {ItemKey::album_sort, "WM/AlbumSortOrder"},
    {ItemKey::album_artist_sort, "WM/AlbumArtistSortOrder"},
    {ItemKey::composer_sort, "WM/ComposerSortOrder"},
    {ItemKey::track_gain, "replaygain_track_gain"},
    {ItemKey::track_peak, "replaygain_track_peak"},
    {ItemKey::album_gain, "replaygain_album_gain"},
    {ItemKey::album_peak, "replaygain_album_peak"},
    {ItemKey::musicbrainz_recording, "MusicBrainz/Track Id"},
    {ItemKey::musicbrainz_track, "MusicBrainz/Release Track Id"},
    {ItemKey::musicbrainz_release, "MusicBrainz/Album Id"},
    {ItemKey::musicbrainz_release_group, "MusicBrainz/Release Group Id"},
    {ItemKey::musicbrainz_artist, "MusicBrainz/Artist Id"},
    {ItemKey::musicbrainz_album_artist, "MusicBrainz/Album Artist Id"},
};

// The text of an attribute the generic tag keeps whole: a number, a flag ("1" or "0"), a text of
// a stream or language.
inline std::optional<std::string> common_text_of_bytes(const CommonRow&, const TagItem& item) {
  auto attribute = attribute_of_kept(item.native_key, item.value.bytes);
  return attribute ? text_of_value(*attribute) : std::nullopt;
}

// "WM/IsCompilation" is a flag; the other fields are texts.
inline std::optional<Bytes> common_bytes_of_text(const CommonRow& row, std::string_view text) {
  if (row.key != ItemKey::compilation) return std::nullopt;
  auto value = parse_u32(text);
  if (!value) return std::nullopt;
  Attribute flag;
  flag.name = std::string(row.native);
  flag.type = ValueType::boolean;
  flag.number = *value != 0;
  return kept_bytes(flag);
}

// A free-form field is an attribute of its name.
inline CustomField custom_field(std::string_view name) { return {item_key(TagFormat::asf, name), std::string(name), {}}; }

}  // namespace sonitag::asf
