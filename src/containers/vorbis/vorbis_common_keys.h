// The fields that carry readMetadata's common fields in Vorbis comments.
#pragma once

#include "containers/common_keys.h"

namespace sonitag::vorbis {

inline constexpr CommonRow kCommonKeys[] = {
    {CommonKey::composer, "COMPOSER"},
    {CommonKey::lyricist, "LYRICIST"},
    {CommonKey::conductor, "CONDUCTOR"},
    {CommonKey::remixer, "REMIXER"},
    {CommonKey::lyrics, "LYRICS"},
    {CommonKey::lyrics, "UNSYNCEDLYRICS"},
    {CommonKey::bpm, "BPM"},
    {CommonKey::compilation, "COMPILATION"},
    {CommonKey::grouping, "GROUPING"},
    {CommonKey::subtitle, "SUBTITLE"},
    {CommonKey::disc_subtitle, "DISCSUBTITLE"},
    {CommonKey::date, "DATE"},
    {CommonKey::original_date, "ORIGINALDATE"},
    {CommonKey::label, "LABEL"},
    {CommonKey::label, "ORGANIZATION"},
    {CommonKey::label, "PUBLISHER"},
    {CommonKey::catalog_number, "CATALOGNUMBER"},
    {CommonKey::isrc, "ISRC"},
    {CommonKey::copyright, "COPYRIGHT"},
    {CommonKey::encoded_by, "ENCODEDBY"},
    {CommonKey::encoded_by, "ENCODED-BY"},
};

// Names that Vorbis comments and APE tags share: APE taggers write the Vorbis names for these.
inline constexpr CommonRow kNamesSharedWithApe[] = {
    {CommonKey::title_sort, "TITLESORT"},
    {CommonKey::artist_sort, "ARTISTSORT"},
    {CommonKey::album_sort, "ALBUMSORT"},
    {CommonKey::album_artist_sort, "ALBUMARTISTSORT"},
    {CommonKey::composer_sort, "COMPOSERSORT"},
    {CommonKey::track_gain, "REPLAYGAIN_TRACK_GAIN"},
    {CommonKey::track_peak, "REPLAYGAIN_TRACK_PEAK"},
    {CommonKey::album_gain, "REPLAYGAIN_ALBUM_GAIN"},
    {CommonKey::album_peak, "REPLAYGAIN_ALBUM_PEAK"},
    {CommonKey::musicbrainz_recording, "MUSICBRAINZ_TRACKID"},
    {CommonKey::musicbrainz_track, "MUSICBRAINZ_RELEASETRACKID"},
    {CommonKey::musicbrainz_release, "MUSICBRAINZ_ALBUMID"},
    {CommonKey::musicbrainz_release_group, "MUSICBRAINZ_RELEASEGROUPID"},
    {CommonKey::musicbrainz_artist, "MUSICBRAINZ_ARTISTID"},
    {CommonKey::musicbrainz_album_artist, "MUSICBRAINZ_ALBUMARTISTID"},
};

}  // namespace sonitag::vorbis
