// The record readMetadata gives: the container, its audio properties, every tag as stored and the
// common fields gathered from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/bytes.h"
#include "containers/read_warning.h"
#include "containers/stored_tag.h"
#include "containers/audio_properties.h"
#include "util/api_record.h"

namespace sonitag {

struct ReplayGain {
  std::optional<std::string> track_gain;   // as stored, e.g. "-6.50 dB"
  std::optional<std::string> track_peak;
  std::optional<std::string> album_gain;
  std::optional<std::string> album_peak;
  bool operator==(const ReplayGain&) const = default;
};

struct MusicBrainzIds {
  std::optional<std::string> recording;
  std::optional<std::string> track;
  std::optional<std::string> release;
  std::optional<std::string> release_group;
  std::optional<std::vector<std::string>> artist;
  std::optional<std::vector<std::string>> album_artist;
  bool operator==(const MusicBrainzIds&) const = default;
};

// The ten functions' fields and the further common ones: each from the primary tag, else from the
// first other tag of the file that has it.
struct CommonFields {
  ApiAudioTags tags;                       // title ... image, as readTags gives them
  std::optional<std::vector<std::string>> composers;
  std::optional<std::vector<std::string>> lyricists;
  std::optional<std::string> conductor;
  std::optional<std::string> remixer;
  std::optional<std::string> lyrics;
  std::optional<uint32_t> bpm;
  std::optional<bool> compilation;
  std::optional<std::string> grouping;
  std::optional<std::string> subtitle;
  std::optional<std::string> disc_subtitle;
  std::optional<std::string> date;          // full date as stored, e.g. "2004-03-14"
  std::optional<std::string> original_date;
  std::optional<std::string> label;
  std::optional<std::string> catalog_number;
  std::optional<std::string> isrc;
  std::optional<std::string> copyright;
  std::optional<std::string> encoded_by;
  std::optional<std::string> title_sort;
  std::optional<std::string> artist_sort;
  std::optional<std::string> album_sort;
  std::optional<std::string> album_artist_sort;
  std::optional<std::string> composer_sort;
  ReplayGain replay_gain;
  MusicBrainzIds musicbrainz;
  bool operator==(const CommonFields&) const = default;
};

// readMetadata's options as a caller gives them.
struct ApiMetadataOptions {
  std::optional<bool> pictures;          // false: pictures without their bytes
  std::optional<std::string> duration;   // "headers" or "exact"
  bool operator==(const ApiMetadataOptions&) const = default;
};

struct MetadataRecord {
  std::string container;                   // "MP3", "AAC", "FLAC", "Ogg Vorbis", "Opus", "Speex",
                                           // "MP4", "WAV", "AIFF", "WavPack", "Musepack", "Monkey's Audio"
  AudioProperties audio;
  std::vector<StoredTag> tags;             // in file order
  CommonFields common;
  ReadWarnings warnings;                   // what the read stepped over, tag by tag in file order
  bool operator==(const MetadataRecord&) const = default;
};

}  // namespace sonitag
