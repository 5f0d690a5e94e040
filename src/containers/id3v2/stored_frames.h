// The frames of a tag as stored: identifiers as the tag's version writes them, every value of a
// text frame, languages and descriptions, pictures with their raw MIME text.
#pragma once

#include "containers/id3v2/frame_walk.h"
#include "containers/stored_tag.h"

namespace sonitag::id3v2 {

// Every frame of the walk: text frames as one item per value, "TXXX", "WXXX", "COMM" and "USLT"
// with their descriptions (and languages), URL frames as their URL, pictures apart, and every
// other frame, or one that does not decode, as its body.
// `picture_of_frame` tells the pictures the generic tag holds too (tag_from_frames): they are left
// without bytes, pointing at the generic tag's.
StoredTag stored_from_frames(const FrameSet& set, const std::vector<std::optional<size_t>>& picture_of_frame);

// True for the frames that hold texts: the "T" frames but "TXXX", and iTunes' "GRP1", "MVNM"
// and "MVIN".
bool is_text_frame(std::string_view id);

// The text of a frame that the generic tag keeps as its body: the first text of a text frame
// outside the "T" family, the lyrics of "USLT", the identifier of a "UFID" frame whose owner is
// `owner`. Nothing for any other frame.
std::optional<std::string> binary_frame_text(std::string_view id, ByteView body, std::string_view owner);

// The body that holds `text` in a frame that the generic tag keeps as its body, as
// binary_frame_text reads it: lyrics (language "XXX", no description), the identifier of an owner,
// the text of a text frame outside the "T" family. Nothing for the frames kept as text.
std::optional<Bytes> binary_frame_of_text(std::string_view id, std::string_view text, std::string_view owner);

}  // namespace sonitag::id3v2
