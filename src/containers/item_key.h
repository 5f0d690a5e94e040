// Format-neutral item keys and the native key that carries each of them in each tag format.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "containers/container_kind.h"

namespace sonitag {

// Every key a value of a tag is known by. The readers give items the keys of the first group,
// whose native key in each format is a column of item_key.cpp. The items of the second group,
// readMetadata's further common fields, keep their native keys: each format's rows for them are
// its <format>_common_keys.h, and containers/tag_fields.h finds and writes them.
enum class ItemKey {
  track_title,
  track_artist,
  track_artists,
  album_title,
  album_artist,
  year,
  recording_date,  // also readMetadata's `date`: the full date as stored
  genre,
  track_number,
  track_total,
  disc_number,
  disc_total,
  comment,
  encoder_software,
  // Found by their native keys.
  composer,
  lyricist,
  conductor,
  remixer,
  lyrics,
  bpm,
  compilation,
  grouping,
  subtitle,
  disc_subtitle,
  original_date,
  label,
  catalog_number,
  isrc,
  copyright,
  encoded_by,
  title_sort,
  artist_sort,
  album_sort,
  album_artist_sort,
  composer_sort,
  track_gain,
  track_peak,
  album_gain,
  album_peak,
  musicbrainz_recording,
  musicbrainz_track,
  musicbrainz_release,
  musicbrainz_release_group,
  musicbrainz_artist,
  musicbrainz_album_artist,
  unknown,  // a native key the field mapping does not know; the item keeps its text
};
inline constexpr size_t kItemKeyCount = static_cast<size_t>(ItemKey::unknown);

// True for the keys the readers give items of; the others are found by their native keys.
constexpr bool is_mapped(ItemKey key) { return key < ItemKey::composer; }

// The native key written for a mapped `key` in `format`, or nothing when the format has no place
// for it (or the key is found by its native keys instead).
// For ID3v2 this is a frame identifier, or the description of a "TXXX" frame.
std::optional<std::string_view> native_key(ItemKey key, TagFormat format);

// The item key of a native key as read, compared without regard to ASCII case; reading aliases
// included. A key that matches nothing is ItemKey::unknown.
ItemKey item_key(TagFormat format, std::string_view native);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace sonitag
