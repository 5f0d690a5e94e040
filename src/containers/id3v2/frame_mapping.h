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
// The item key a "TXXX" frame of `description` gives its values: the keys written as a "TXXX"
// description ("ARTISTS"), in any letter case; ItemKey::unknown for any other, a description that
// names a frame ("TIT2") too.
ItemKey user_text_key(std::string_view description);

// True for an item that a tag without comment items would read as its comment: a comment frame
// kept whole because it has a description while the tag had a comment without one, unless it is
// iTunes' machine data ("iTunNORM", ...).
bool reads_as_comment_alone(ItemKey key, const TagItem& item);

GenericTag tag_from_frames(const FrameSet& set, std::vector<std::optional<size_t>>* picture_of_frame = nullptr);

}  // namespace sonitag::id3v2
