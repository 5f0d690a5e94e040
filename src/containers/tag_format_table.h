// One row per tag format: what readMetadata's common fields are called in it, and how its covers
// are found. The format's own code lives in its folder; this table is the one place that ties
// those pieces to the formats.
#pragma once

#include <span>

#include "containers/common_keys.h"
#include "containers/container_kind.h"

namespace sonitag {

struct TagFormatRow {
  TagFormat format;
  std::span<const CommonRow> common_keys;         // in priority order
  std::span<const CommonRow> shared_common_keys;  // after them: the names shared with another format
  BinaryText binary_text;                         // null where the generic tag keeps them all as text
  // Whether the first picture of kind other stands in for a missing front cover: ffmpeg and lame
  // store covers so in ID3v2 and Vorbis comments. (MP4 stores no kind: its pictures read as other.)
  bool other_picture_is_cover;
};

const TagFormatRow& tag_format_row(TagFormat format);

}  // namespace sonitag
