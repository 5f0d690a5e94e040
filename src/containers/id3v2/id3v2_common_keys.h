// The frames that carry readMetadata's common fields in ID3v2 tags. In a row, `description` is the
// description of a "TXXX" frame or the owner of a "UFID" frame.
#pragma once

#include "containers/common_keys.h"
#include "containers/id3v2/frame_mapping.h"
#include "containers/id3v2/stored_frames.h"

namespace sonitag::id3v2 {

inline constexpr CommonRow kCommonKeys[] = {
    {ItemKey::composer, "TCOM"},
    {ItemKey::lyricist, "TEXT"},
    {ItemKey::conductor, "TPE3"},
    {ItemKey::remixer, "TPE4"},
    {ItemKey::lyrics, "USLT"},
    {ItemKey::bpm, "TBPM"},
    {ItemKey::compilation, "TCMP"},
    {ItemKey::grouping, "TIT1"},
    {ItemKey::grouping, "GRP1"},
    {ItemKey::subtitle, "TIT3"},
    {ItemKey::disc_subtitle, "TSST"},
    {ItemKey::original_date, "TDOR"},
    {ItemKey::label, "TPUB"},
    {ItemKey::catalog_number, "TXXX", "CATALOGNUMBER"},
    {ItemKey::isrc, "TSRC"},
    {ItemKey::copyright, "TCOP"},
    {ItemKey::encoded_by, "TENC"},
    {ItemKey::title_sort, "TSOT"},
    {ItemKey::artist_sort, "TSOP"},
    {ItemKey::album_sort, "TSOA"},
    {ItemKey::album_artist_sort, "TSO2"},
    {ItemKey::album_artist_sort, "TXXX", "ALBUMARTISTSORT"},
    {ItemKey::composer_sort, "TSOC"},
    {ItemKey::track_gain, "TXXX", "REPLAYGAIN_TRACK_GAIN"},
    {ItemKey::track_peak, "TXXX", "REPLAYGAIN_TRACK_PEAK"},
    {ItemKey::album_gain, "TXXX", "REPLAYGAIN_ALBUM_GAIN"},
    {ItemKey::album_peak, "TXXX", "REPLAYGAIN_ALBUM_PEAK"},
    {ItemKey::musicbrainz_recording, "UFID", "http://musicbrainz.org"},
    {ItemKey::musicbrainz_track, "TXXX", "MusicBrainz Release Track Id"},
    {ItemKey::musicbrainz_release, "TXXX", "MusicBrainz Album Id"},
    {ItemKey::musicbrainz_release_group, "TXXX", "MusicBrainz Release Group Id"},
    {ItemKey::musicbrainz_artist, "TXXX", "MusicBrainz Artist Id"},
    {ItemKey::musicbrainz_album_artist, "TXXX", "MusicBrainz Album Artist Id"},
};

// MusicBrainz identifiers hold no "/".
inline constexpr ItemKey kSlashJoined[] = {ItemKey::musicbrainz_artist, ItemKey::musicbrainz_album_artist};

// ffmpeg writes the comment as a "TXXX" frame.
inline constexpr CommonRow kStandIns[] = {{ItemKey::comment, "TXXX", "comment"}};

// The text of a frame that the generic tag keeps as its body: lyrics, identifiers.
inline std::optional<std::string> common_text_of_bytes(const CommonRow& row, const TagItem& item) {
  return binary_frame_text(row.native, item.value.bytes, row.description);
}

// A free-form field is a "TXXX" frame described by its name.
inline CustomField custom_field(std::string_view name) {
  ItemKey key = user_text_key(name);
  if (key != ItemKey::unknown) return {key, {}, {}};
  return {ItemKey::unknown, "TXXX", std::string(name)};
}

// The body of such a frame that holds `text`.
inline std::optional<Bytes> common_bytes_of_text(const CommonRow& row, std::string_view text) {
  return binary_frame_of_text(row.native, text, row.description);
}

}  // namespace sonitag::id3v2
