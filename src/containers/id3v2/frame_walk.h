// The walk over the frames of a tag: frame headers of every version, frame flags,
// unsynchronisation and compression, and the identifiers upgraded to version 2.4.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "containers/bytes.h"
#include "containers/id3v2/tag_header.h"
#include "containers/lib_error.h"
#include "containers/read_warning.h"
#include "containers/stored_tag.h"

namespace sonitag::id3v2 {

struct Frame {
  std::string id;         // the version 2.4 identifier; empty for a frame that has none
  std::string stored_id;  // the identifier as the tag stores it
  ByteView body;   // the content, with unsynchronisation, compression and extra header bytes undone
  // Where the frame header begins, counted from the start of the tag; in a tag unsynchronised as
  // a whole, whose frames the file does not hold as they are read, the start of the tag.
  uint64_t offset = 0;
};

struct FrameSet {
  uint8_t major = 4;
  PictureData pictures = PictureData::bytes;  // what the read keeps of the pictures' bytes
  std::vector<Frame> frames;
  // The frames the walk stepped over, at offsets counted as Frame::offset is.
  ReadWarnings warnings;
  // Bodies that had to be decoded; frames point into them or into the tag bytes. A deque never
  // moves its elements, and moving the set keeps them where they are.
  std::deque<Bytes> storage;
};

// The frames of the tag whose header is `header` and whose bytes between header and footer are
// `body`. The walk ends at padding, at a frame that runs past the end of the tag, or at the end.
// A frame whose identifier is not well formed is skipped by its size where that leads to another
// frame (or to padding or the end), and ends the walk where it does not. Frames of size 0, frames
// that cannot be decoded (encrypted, or with flags, compression or unsynchronisation that do not
// decode) are skipped; each skip and each end but padding and the end is a warning. Frames without
// a version 2.4 form are skipped too, without a warning, unless the stored view is kept. Fails
// only for an extended header that does not fit.
Result<FrameSet> read_frames(const TagHeader& header, ByteView body, TagReading reading = {});

}  // namespace sonitag::id3v2
