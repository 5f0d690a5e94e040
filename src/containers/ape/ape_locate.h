// Where the APE tags of a stream are: one may follow a leading ID3v2 tag, one may end the stream
// (before an ID3v1 tag).
#pragma once

#include <optional>
#include <vector>

#include "containers/ape/ape_file.h"
#include "containers/ape/ape_tag.h"
#include "containers/byte_source.h"

namespace sonitag::ape {

struct FoundTag {
  uint64_t offset = 0;  // the header, or the first item when the tag has no header
  uint64_t length = 0;  // header, items and footer
  bool read_only = false;
  std::vector<RawItem> items;
  bool v1 = false;  // an APEv1 tag: a footer alone, text items alone
  ReadWarnings warnings;  // the items stepped over, at their offsets in the file
  uint64_t end() const { return offset + length; }
};

struct TagPlaces {
  std::optional<FoundTag> start;  // right after the leading ID3v2 tag
  std::optional<FoundTag> end;    // at the end of the stream
  uint64_t audio_end = 0;         // where a new end tag goes: before an ID3v1 tag, if there is one
  uint64_t end_tags_from = 0;     // where the tags at the end may begin: past the stream header
  bool has_id3v1 = false;         // the last 128 bytes are an ID3v1 tag
};

// Finds and reads both tags. `leading_end` is where a leading ID3v2 tag ends (0 without one);
// nothing before it belongs to an APE tag. In a stream with a header of its own, which `check`
// knows (null for MPEG), neither the APE tag at the end nor an ID3v1 tag can begin inside that
// header: "TAG" there is a piece of it, and a tag that reaches into it is an error. A damaged tag
// or stream header is an error.
Result<TagPlaces> locate_tags(ByteSource& source, uint64_t leading_end, CheckStreamHeader check);

// The tag whose header is at `offset`, when "APETAGEX" is there.
Result<std::optional<FoundTag>> read_tag_starting_at(ByteSource& source, uint64_t offset);

}  // namespace sonitag::ape
