// Format-neutral item keys and the native key that carries each of them in each tag format.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "containers/container_kind.h"

namespace sonitag {

enum class ItemKey {
  track_title,
  track_artist,
  track_artists,
  album_title,
  album_artist,
  year,
  recording_date,
  genre,
  track_number,
  track_total,
  disc_number,
  disc_total,
  comment,
  encoder_software,
  unknown,  // a native key the field mapping does not know; the item keeps its text
};

// The native key written for `key` in `format`, or nothing when the format has no place for it.
// For ID3v2 this is a frame identifier, or the description of a "TXXX" frame.
std::optional<std::string_view> native_key(ItemKey key, TagFormat format);

// The item key of a native key as read, compared without regard to ASCII case; reading aliases
// included. A key that matches nothing is ItemKey::unknown.
ItemKey item_key(TagFormat format, std::string_view native);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace sonitag
