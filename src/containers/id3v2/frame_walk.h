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
#include "containers/stored_tag.h"

namespace sonitag::id3v2 {

struct Frame {
  std::string id;         // the version 2.4 identifier; empty for a frame that has none
  std::string stored_id;  // the identifier as the tag stores it
  ByteView body;   // the content, with unsynchronisation, compression and extra header bytes undone
};

struct FrameSet {
  uint8_t major = 4;
  PictureData pictures = PictureData::bytes;  // what the read keeps of the pictures' bytes
  std::vector<Frame> frames;
  // Bodies that had to be decoded; frames point into them or into the tag bytes. A deque never
  // moves its elements, and moving the set keeps them where they are.
  std::deque<Bytes> storage;
};

// The frames of the tag whose header is `header` and whose bytes between header and footer are
// `body`. The walk ends at padding, at an identifier that is not well formed, at a frame that runs
// past the end of the tag, or at the end; frames of size 0 and encrypted frames are skipped, and so
// are frames without a version 2.4 form unless the stored view is kept.
Result<FrameSet> read_frames(const TagHeader& header, ByteView body, TagReading reading = {});

}  // namespace sonitag::id3v2
