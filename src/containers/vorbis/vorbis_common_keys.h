// The fields that carry readMetadata's common fields in Vorbis comments.
#pragma once

#include "containers/common_keys.h"

namespace sonitag::vorbis {

inline constexpr CommonRow kCommonKeys[] = {
    {ItemKey::composer, "COMPOSER"},
    {ItemKey::lyricist, "LYRICIST"},
    {ItemKey::conductor, "CONDUCTOR"},
    {ItemKey::remixer, "REMIXER"},
    {ItemKey::lyrics, "LYRICS"},
    {ItemKey::lyrics, "UNSYNCEDLYRICS"},
    {ItemKey::bpm, "BPM"},
    {ItemKey::compilation, "COMPILATION"},
    {ItemKey::grouping, "GROUPING"},
    {ItemKey::subtitle, "SUBTITLE"},
    {ItemKey::disc_subtitle, "DISCSUBTITLE"},
    {ItemKey::original_date, "ORIGINALDATE"},
    {ItemKey::label, "LABEL"},
    {ItemKey::label, "ORGANIZATION"},
    {ItemKey::label, "PUBLISHER"},
    {ItemKey::catalog_number, "CATALOGNUMBER"},
    {ItemKey::isrc, "ISRC"},
    {ItemKey::copyright, "COPYRIGHT"},
    {ItemKey::encoded_by, "ENCODEDBY"},
    {ItemKey::encoded_by, "ENCODED-BY"},
};

// Names that Vorbis comments and APE tags share: APE taggers write the Vorbis names for these.
inline constexpr CommonRow kNamesSharedWithApe[] = {
    {ItemKey::title_sort, "TITLESORT"},
    {ItemKey::artist_sort, "ARTISTSORT"},
    {ItemKey::album_sort, "ALBUMSORT"},
    {ItemKey::album_artist_sort, "ALBUMARTISTSORT"},
    {ItemKey::composer_sort, "COMPOSERSORT"},
    {ItemKey::track_gain, "REPLAYGAIN_TRACK_GAIN"},
    {ItemKey::track_peak, "REPLAYGAIN_TRACK_PEAK"},
    {ItemKey::album_gain, "REPLAYGAIN_ALBUM_GAIN"},
    {ItemKey::album_peak, "REPLAYGAIN_ALBUM_PEAK"},
    {ItemKey::musicbrainz_recording, "MUSICBRAINZ_TRACKID"},
    {ItemKey::musicbrainz_track, "MUSICBRAINZ_RELEASETRACKID"},
    {ItemKey::musicbrainz_release, "MUSICBRAINZ_ALBUMID"},
    {ItemKey::musicbrainz_release_group, "MUSICBRAINZ_RELEASEGROUPID"},
    {ItemKey::musicbrainz_artist, "MUSICBRAINZ_ARTISTID"},
    {ItemKey::musicbrainz_album_artist, "MUSICBRAINZ_ALBUMARTISTID"},
};

// ffmpeg writes the comment as "DESCRIPTION".
inline constexpr CommonRow kStandIns[] = {{ItemKey::comment, "DESCRIPTION"}};

// A free-form field is a field of its name.
inline CustomField custom_field(std::string_view name) {
  return {item_key(TagFormat::vorbis_comments, name), std::string(name), {}};
}

}  // namespace sonitag::vorbis
