// The text fields of readMetadata's common record and its two groups, by property name, in the
// order they are written: one list for both ways of building the object.
#pragma once

#include <optional>
#include <string>

#include "util/metadata_record.h"

namespace sonitag::lib {

template <class Record>
struct TextField {
  const char* key;
  std::optional<std::string> Record::*member;
};

// After bpm and compilation come these; the credits before them.
inline constexpr TextField<CommonFields> kCreditFields[] = {
    {"conductor", &CommonFields::conductor},
    {"remixer", &CommonFields::remixer},
    {"lyrics", &CommonFields::lyrics},
};

inline constexpr TextField<CommonFields> kCommonTextFields[] = {
    {"grouping", &CommonFields::grouping},
    {"subtitle", &CommonFields::subtitle},
    {"discSubtitle", &CommonFields::disc_subtitle},
    {"date", &CommonFields::date},
    {"originalDate", &CommonFields::original_date},
    {"label", &CommonFields::label},
    {"catalogNumber", &CommonFields::catalog_number},
    {"isrc", &CommonFields::isrc},
    {"copyright", &CommonFields::copyright},
    {"encodedBy", &CommonFields::encoded_by},
    {"titleSort", &CommonFields::title_sort},
    {"artistSort", &CommonFields::artist_sort},
    {"albumSort", &CommonFields::album_sort},
    {"albumArtistSort", &CommonFields::album_artist_sort},
    {"composerSort", &CommonFields::composer_sort},
};

inline constexpr TextField<ReplayGain> kReplayGainFields[] = {
    {"trackGain", &ReplayGain::track_gain},
    {"trackPeak", &ReplayGain::track_peak},
    {"albumGain", &ReplayGain::album_gain},
    {"albumPeak", &ReplayGain::album_peak},
};

// Then artistIds and albumArtistIds, lists.
inline constexpr TextField<MusicBrainzIds> kMusicBrainzFields[] = {
    {"recordingId", &MusicBrainzIds::recording},
    {"trackId", &MusicBrainzIds::track},
    {"releaseId", &MusicBrainzIds::release},
    {"releaseGroupId", &MusicBrainzIds::release_group},
};

}  // namespace sonitag::lib
