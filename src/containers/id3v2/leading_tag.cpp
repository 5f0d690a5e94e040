// Finding, and replacing, the ID3v2 tag at the start of a file.
#include "containers/id3v2/leading_tag.h"

#include <algorithm>

#include "containers/id3v2/tag_header.h"
#include "containers/id3v2/tag_writer.h"

namespace sonitag::id3v2 {

Result<std::optional<uint64_t>> tag_size_at(ByteSource& source, uint64_t offset) {
  SONITAG_ASSIGN(Bytes bytes, source.read_at(offset, kHeaderSize));
  if (bytes.size() < kHeaderSize || !has_magic(bytes)) return std::optional<uint64_t>();
  auto header = parse_header(bytes);
  if (!header.ok()) return std::optional<uint64_t>();
  return std::optional<uint64_t>(header->total_size());
}

Result<uint64_t> leading_tag_end(ByteSource& source) {
  SONITAG_ASSIGN(std::optional<uint64_t> size, tag_size_at(source, 0));
  return size.value_or(0);
}

Result<Edit> replace_leading_tag(Bytes tag_bytes, ByteSource& file) {
  SONITAG_ASSIGN(std::optional<uint64_t> old_size, tag_size_at(file, 0));
  // A tag that claims more bytes than the file holds would take the audio with it.
  if (old_size && *old_size > file.size()) return fail(LibError::io(IoError::unexpected_eof()));
  return Edit::splice(file.size(), 0, old_size.value_or(0), std::move(tag_bytes));
}

TagLayout layout_in(const SaveOptions& options, uint64_t room, uint64_t audio_size) {
  TagLayout layout{options.id3v2_version};
  if (options.padding == Padding::reuse) {
    layout.pictures_first = true;
    layout.padding = [room, audio_size](uint64_t content) { return padding_to_reuse(room, content, audio_size); };
  }
  return layout;
}

Result<Edit> save_leading_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
  SONITAG_ASSIGN(uint64_t room, leading_tag_end(file));
  // The audio behind a tag that claims more than the file holds is none: replace_leading_tag refuses it.
  uint64_t audio_size = file.size() - std::min(room, file.size());
  SONITAG_ASSIGN(Bytes tag_bytes, build_tag(tag, layout_in(options, room, audio_size)));
  return replace_leading_tag(std::move(tag_bytes), file);
}

Result<Edit> strip_leading_tag(const GenericTag&, ByteSource& file, const SaveOptions&) {
  return replace_leading_tag({}, file);
}

Result<Edit> strip_empty_leading_tag(const GenericTag& tag, ByteSource& file, const SaveOptions&) {
  if (!tag.empty()) return fail(LibError::tag_not_supported());
  return replace_leading_tag({}, file);
}

}  // namespace sonitag::id3v2
