// The atoms that carry readMetadata's common fields in MP4 item lists. "\xA9" is the single byte
// of the atom identifiers; freeform names are compared without regard to ASCII case.
#pragma once

#include "containers/common_keys.h"
#include "containers/mp4/ilst.h"
#include "containers/mp4/stored_items.h"

namespace sonitag::mp4 {

inline constexpr CommonRow kCommonKeys[] = {
    {ItemKey::composer, "\xA9wrt"},
    {ItemKey::lyricist, "----:com.apple.iTunes:LYRICIST"},
    {ItemKey::conductor, "----:com.apple.iTunes:CONDUCTOR"},
    {ItemKey::remixer, "----:com.apple.iTunes:REMIXER"},
    {ItemKey::lyrics, "\xA9lyr"},
    {ItemKey::bpm, "tmpo"},
    {ItemKey::compilation, "cpil"},
    {ItemKey::grouping, "\xA9grp"},
    {ItemKey::subtitle, "----:com.apple.iTunes:SUBTITLE"},
    {ItemKey::disc_subtitle, "----:com.apple.iTunes:DISCSUBTITLE"},
    {ItemKey::original_date, "----:com.apple.iTunes:ORIGINALDATE"},
    {ItemKey::label, "----:com.apple.iTunes:LABEL"},
    {ItemKey::catalog_number, "----:com.apple.iTunes:CATALOGNUMBER"},
    {ItemKey::isrc, "----:com.apple.iTunes:ISRC"},
    {ItemKey::copyright, "cprt"},
    {ItemKey::encoded_by, "\xA9too"},
    {ItemKey::title_sort, "sonm"},
    {ItemKey::artist_sort, "soar"},
    {ItemKey::album_sort, "soal"},
    {ItemKey::album_artist_sort, "soaa"},
    {ItemKey::composer_sort, "soco"},
    {ItemKey::track_gain, "----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN"},
    {ItemKey::track_peak, "----:com.apple.iTunes:REPLAYGAIN_TRACK_PEAK"},
    {ItemKey::album_gain, "----:com.apple.iTunes:REPLAYGAIN_ALBUM_GAIN"},
    {ItemKey::album_peak, "----:com.apple.iTunes:REPLAYGAIN_ALBUM_PEAK"},
    {ItemKey::musicbrainz_recording, "----:com.apple.iTunes:MusicBrainz Track Id"},
    {ItemKey::musicbrainz_track, "----:com.apple.iTunes:MusicBrainz Release Track Id"},
    {ItemKey::musicbrainz_release, "----:com.apple.iTunes:MusicBrainz Album Id"},
    {ItemKey::musicbrainz_release_group, "----:com.apple.iTunes:MusicBrainz Release Group Id"},
    {ItemKey::musicbrainz_artist, "----:com.apple.iTunes:MusicBrainz Artist Id"},
    {ItemKey::musicbrainz_album_artist, "----:com.apple.iTunes:MusicBrainz Album Artist Id"},
};

// The text of an item that the generic tag keeps as its body: numbers and flags.
inline std::optional<std::string> common_text_of_bytes(const CommonRow&, const TagItem& item) {
  return value_text_of_body(item.native_key, item.value.bytes);
}

// A free-form field is a "----" atom of iTunes' "mean" named by its name.
inline CustomField custom_field(std::string_view name) {
  std::string native = std::string(kFreeformPrefix) + "com.apple.iTunes:" + std::string(name);
  return {item_key(TagFormat::mp4_ilst, native), std::move(native), {}};
}

// The body of such an item that holds `text`.
inline std::optional<Bytes> common_bytes_of_text(const CommonRow& row, std::string_view text) {
  return body_of_value_text(row.native, text);
}

}  // namespace sonitag::mp4
