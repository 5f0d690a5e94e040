// The atoms that carry readMetadata's common fields in MP4 item lists. "\xA9" is the single byte
// of the atom identifiers; freeform names are compared without regard to ASCII case.
#pragma once

#include "containers/common_keys.h"
#include "containers/mp4/stored_items.h"

namespace sonitag::mp4 {

inline constexpr CommonRow kCommonKeys[] = {
    {CommonKey::composer, "\xA9wrt"},
    {CommonKey::lyricist, "----:com.apple.iTunes:LYRICIST"},
    {CommonKey::conductor, "----:com.apple.iTunes:CONDUCTOR"},
    {CommonKey::remixer, "----:com.apple.iTunes:REMIXER"},
    {CommonKey::lyrics, "\xA9lyr"},
    {CommonKey::bpm, "tmpo"},
    {CommonKey::compilation, "cpil"},
    {CommonKey::grouping, "\xA9grp"},
    {CommonKey::subtitle, "----:com.apple.iTunes:SUBTITLE"},
    {CommonKey::disc_subtitle, "----:com.apple.iTunes:DISCSUBTITLE"},
    {CommonKey::date, "\xA9" "day"},
    {CommonKey::original_date, "----:com.apple.iTunes:ORIGINALDATE"},
    {CommonKey::label, "----:com.apple.iTunes:LABEL"},
    {CommonKey::catalog_number, "----:com.apple.iTunes:CATALOGNUMBER"},
    {CommonKey::isrc, "----:com.apple.iTunes:ISRC"},
    {CommonKey::copyright, "cprt"},
    {CommonKey::encoded_by, "\xA9too"},
    {CommonKey::title_sort, "sonm"},
    {CommonKey::artist_sort, "soar"},
    {CommonKey::album_sort, "soal"},
    {CommonKey::album_artist_sort, "soaa"},
    {CommonKey::composer_sort, "soco"},
    {CommonKey::track_gain, "----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN"},
    {CommonKey::track_peak, "----:com.apple.iTunes:REPLAYGAIN_TRACK_PEAK"},
    {CommonKey::album_gain, "----:com.apple.iTunes:REPLAYGAIN_ALBUM_GAIN"},
    {CommonKey::album_peak, "----:com.apple.iTunes:REPLAYGAIN_ALBUM_PEAK"},
    {CommonKey::musicbrainz_recording, "----:com.apple.iTunes:MusicBrainz Track Id"},
    {CommonKey::musicbrainz_track, "----:com.apple.iTunes:MusicBrainz Release Track Id"},
    {CommonKey::musicbrainz_release, "----:com.apple.iTunes:MusicBrainz Album Id"},
    {CommonKey::musicbrainz_release_group, "----:com.apple.iTunes:MusicBrainz Release Group Id"},
    {CommonKey::musicbrainz_artist, "----:com.apple.iTunes:MusicBrainz Artist Id"},
    {CommonKey::musicbrainz_album_artist, "----:com.apple.iTunes:MusicBrainz Album Artist Id"},
};

// The text of an item that the generic tag keeps as its body: numbers and flags.
inline std::optional<std::string> common_text_of_bytes(const CommonRow&, const TagItem& item) {
  return value_text_of_body(item.native_key, item.value.bytes);
}

}  // namespace sonitag::mp4
