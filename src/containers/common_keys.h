// The fields readMetadata gathers beside the ten functions' record, and the native keys that carry
// each of them in each tag format: the names the mainstream taggers write and read.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "containers/generic_tag.h"

namespace sonitag {

enum class CommonKey {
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
  date,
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
};
inline constexpr size_t kCommonKeyCount = static_cast<size_t>(CommonKey::musicbrainz_album_artist) + 1;

// The texts of each common key in a tag, by the key's number.
using CommonTexts = std::array<std::vector<std::string>, kCommonKeyCount>;

// Every common key of `tag`, in one pass over its items: every value of the first native key of
// the format's list for the key that the tag holds, in tag order. Several values stored in one
// text (APE's NUL-separated lists) are one text each. Empty for a key the tag does not hold.
CommonTexts common_texts(const GenericTag& tag);

}  // namespace sonitag
