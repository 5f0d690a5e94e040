// The frames that carry readMetadata's common fields in ID3v2 tags. In a row, `description` is the
// description of a "TXXX" frame or the owner of a "UFID" frame.
#pragma once

#include "containers/common_keys.h"
#include "containers/id3v2/stored_frames.h"

namespace sonitag::id3v2 {

inline constexpr CommonRow kCommonKeys[] = {
    {CommonKey::composer, "TCOM"},
    {CommonKey::lyricist, "TEXT"},
    {CommonKey::conductor, "TPE3"},
    {CommonKey::remixer, "TPE4"},
    {CommonKey::lyrics, "USLT"},
    {CommonKey::bpm, "TBPM"},
    {CommonKey::compilation, "TCMP"},
    {CommonKey::grouping, "TIT1"},
    {CommonKey::grouping, "GRP1"},
    {CommonKey::subtitle, "TIT3"},
    {CommonKey::disc_subtitle, "TSST"},
    {CommonKey::date, "TDRC"},
    {CommonKey::original_date, "TDOR"},
    {CommonKey::label, "TPUB"},
    {CommonKey::catalog_number, "TXXX", "CATALOGNUMBER"},
    {CommonKey::isrc, "TSRC"},
    {CommonKey::copyright, "TCOP"},
    {CommonKey::encoded_by, "TENC"},
    {CommonKey::title_sort, "TSOT"},
    {CommonKey::artist_sort, "TSOP"},
    {CommonKey::album_sort, "TSOA"},
    {CommonKey::album_artist_sort, "TSO2"},
    {CommonKey::album_artist_sort, "TXXX", "ALBUMARTISTSORT"},
    {CommonKey::composer_sort, "TSOC"},
    {CommonKey::track_gain, "TXXX", "REPLAYGAIN_TRACK_GAIN"},
    {CommonKey::track_peak, "TXXX", "REPLAYGAIN_TRACK_PEAK"},
    {CommonKey::album_gain, "TXXX", "REPLAYGAIN_ALBUM_GAIN"},
    {CommonKey::album_peak, "TXXX", "REPLAYGAIN_ALBUM_PEAK"},
    {CommonKey::musicbrainz_recording, "UFID", "http://musicbrainz.org"},
    {CommonKey::musicbrainz_track, "TXXX", "MusicBrainz Release Track Id"},
    {CommonKey::musicbrainz_release, "TXXX", "MusicBrainz Album Id"},
    {CommonKey::musicbrainz_release_group, "TXXX", "MusicBrainz Release Group Id"},
    {CommonKey::musicbrainz_artist, "TXXX", "MusicBrainz Artist Id"},
    {CommonKey::musicbrainz_album_artist, "TXXX", "MusicBrainz Album Artist Id"},
};

// The text of a frame that the generic tag keeps as its body: lyrics, identifiers.
inline std::optional<std::string> common_text_of_bytes(const CommonRow& row, const TagItem& item) {
  return binary_frame_text(row.native, item.value.bytes, row.description);
}

}  // namespace sonitag::id3v2
