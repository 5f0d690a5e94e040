// Frames to the items and pictures of a generic tag.
#pragma once

#include <optional>
#include <vector>

#include "containers/generic_tag.h"
#include "containers/id3v2/frame_walk.h"

namespace sonitag::id3v2 {

// The generic tag of a walked tag. Frames that the field mapping does not know are kept as items
// of their own identifier (text, locator or the raw body) so that writing the tag back keeps them.
// Frames whose texts or picture do not decode are left out, each with a warning at its offset
// counted from the start of the tag.
// With `picture_of_frame`, the place of each frame's picture among the tag's pictures, by frame.
GenericTag tag_from_frames(const FrameSet& set, std::vector<std::optional<size_t>>* picture_of_frame = nullptr);

}  // namespace sonitag::id3v2
