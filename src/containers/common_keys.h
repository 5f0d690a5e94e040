// The fields readMetadata gathers beside the ten functions' record, and the rows of native keys
// that carry them: each tag format's rows live in its folder (<format>_common_keys.h), as the
// names the mainstream taggers write and read, and tag_format_table.cpp ties them to the formats.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

// A native key of a common field; where several rows give one field, the first one a tag holds
// gives its values. `description` tells apart the items of one native key that carry different
// fields (ID3v2's "TXXX" and "UFID" frames).
struct CommonRow {
  CommonKey key;
  std::string_view native;
  std::string_view description = {};
};

// The text of an item that a format's generic tag keeps as bytes, for the row it matched by its
// native key; null in the formats whose generic tags keep the common fields as text.
using BinaryText = std::optional<std::string> (*)(const CommonRow& row, const TagItem& item);

}  // namespace sonitag
