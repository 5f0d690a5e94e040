// Reading a whole tag: header checks, the frame walk, and the mapping of frames to items.
#include "containers/id3v2/tag_reader.h"

#include "containers/id3v2/frame_mapping.h"
#include "containers/id3v2/frame_walk.h"
#include "containers/id3v2/stored_frames.h"
#include "containers/id3v2/tag_header.h"

namespace sonitag::id3v2 {

namespace {

// The warnings of the walk and of the mapping, in the order of the frames, counted from the start
// of the file.
void gather_warnings(FrameSet& frames, GenericTag& tag, uint64_t offset) {
  ReadWarnings mapped = std::move(tag.warnings());
  tag.warnings().clear();
  ReadWarnings& walked = frames.warnings;
  walked.insert(walked.end(), std::make_move_iterator(mapped.begin()), std::make_move_iterator(mapped.end()));
  sort_by_offset(walked);
  move_warnings(walked, offset, tag.warnings());
}

}  // namespace

Result<GenericTag> parse_tag(ByteView tag, TagReading reading, uint64_t offset) {
  SONITAG_ASSIGN(TagHeader header, parse_readable_header(tag));
  if (header.total_size() > tag.size()) return fail(LibError::io(IoError::unexpected_eof()));
  SONITAG_ASSIGN(FrameSet frames, read_frames(header, tag.subspan(kHeaderSize, header.body_size), reading));
  std::vector<std::optional<size_t>> picture_of_frame;
  GenericTag generic = tag_from_frames(frames, reading.keeps_stored() ? &picture_of_frame : nullptr);
  if (reading.keeps_stored()) generic.stored() = stored_from_frames(frames, picture_of_frame);
  gather_warnings(frames, generic, offset);
  return generic;
}

Result<std::optional<LeadingTag>> read_leading_tag(ByteSource& source, TagReading reading) {
  SONITAG_ASSIGN(Bytes head, source.read_at(0, kHeaderSize));
  if (head.size() < kHeaderSize || !has_magic(head)) return std::optional<LeadingTag>();
  SONITAG_ASSIGN(TagHeader header, parse_readable_header(head));
  // lend checks the declared size against the source before it allocates anything.
  SONITAG_ASSIGN(Lent tag, source.lend(0, static_cast<size_t>(header.total_size())));
  SONITAG_ASSIGN(GenericTag parsed, parse_tag(tag.bytes(), reading));
  return std::optional(LeadingTag{std::move(parsed), header.total_size()});
}

Result<uint64_t> read_leading_tag_into(std::vector<GenericTag>& tags, ByteSource& source, TagReading reading) {
  SONITAG_ASSIGN(std::optional<LeadingTag> leading, read_leading_tag(source, reading));
  if (!leading) return uint64_t{0};
  tags.push_back(std::move(leading->tag));
  return leading->size;
}

}  // namespace sonitag::id3v2
