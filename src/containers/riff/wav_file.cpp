#include "containers/riff/wav_file.h"

#include "containers/riff/id3_chunk.h"
#include "containers/riff/iff_chunks.h"
#include "containers/riff/riff_info.h"

namespace sonitag::wav {

namespace {

constexpr size_t kListTypeSize = 4;

LibError bad_list_size() { return LibError::decode(ContainerKind::wav, "Invalid LIST chunk size"); }

// The index of the first "LIST" chunk of list type "INFO", if any. Every LIST chunk before it
// must be long enough to say its list type.
Result<std::optional<size_t>> find_info_list(ByteSource& source, const chunks::ChunkLayout& layout) {
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    const chunks::Chunk& chunk = layout.chunks[i];
    if (!chunk.is("LIST")) continue;
    if (chunk.data_size < kListTypeSize) return fail(bad_list_size());
    SONITAG_ASSIGN(Bytes list_type, source.read_exact(chunk.data_offset(), kListTypeSize));
    if (!starts_with(list_type, "INFO")) continue;
    if (chunk.open) return fail(bad_list_size());
    return std::optional<size_t>(i);
  }
  return std::optional<size_t>();
}

}  // namespace

Result<std::vector<GenericTag>> read_tags(ByteSource& source) {
  SONITAG_ASSIGN(chunks::ChunkLayout layout, chunks::read_layout(source, ContainerKind::wav));
  SONITAG_ASSIGN(std::optional<size_t> info, find_info_list(source, layout));
  std::vector<GenericTag> tags;
  bool id3_seen = false;
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    const chunks::Chunk& chunk = layout.chunks[i];
    if (info == i) {
      SONITAG_ASSIGN(Bytes list, chunks::read_data(source, chunk));
      SONITAG_ASSIGN(GenericTag tag, riff_info::parse_list(list));
      tags.push_back(std::move(tag));
    } else if (!id3_seen && chunks::is_id3_chunk(chunk)) {
      id3_seen = true;
      SONITAG_ASSIGN(std::optional<GenericTag> tag, chunks::read_id3v2_chunk(source, chunk, ContainerKind::wav));
      if (tag) tags.push_back(std::move(*tag));
    }
  }
  return tags;
}

Result<Edit> save_riff_info(const GenericTag& tag, ByteSource& file) {
  SONITAG_ASSIGN(chunks::ChunkLayout layout, chunks::read_layout(file, ContainerKind::wav));
  SONITAG_ASSIGN(std::optional<size_t> info, find_info_list(file, layout));
  chunks::ChunkChanges changes = chunks::no_changes(layout);
  SONITAG_ASSIGN(changes.inserted, riff_info::build_list(tag));
  // The list keeps its place in the file; a file without one gets it after its last chunk.
  if (info) {
    changes.removed[*info] = true;
    changes.insert_before = *info;
  }
  return chunks::apply_changes(layout, std::move(changes));
}

}  // namespace sonitag::wav
