/*
 * Reads and saves the tags of a WAV file on top of the shared chunk walker. Reading first locates
 * the INFO list, then goes through the chunks in order and collects at most two tags, one from
 * that list and one from the first ID3 chunk. Saving finds the list by the same search, so both
 * refuse the same malformed LIST chunks, and hands its result to iff::apply_changes as a set of
 * chunk changes.
 */
#include "containers/wav/wav_file.h"

#include "containers/iff/id3_chunk.h"
#include "containers/wav/riff_info.h"

namespace sonitag::wav {

namespace {

constexpr size_t kListTypeSize = 4;

LibError bad_list_size() { return LibError::decode(ContainerKind::wav, "Invalid LIST chunk size"); }

// The index of the first "LIST" chunk of list type "INFO", if any. Every LIST chunk before it
// must be long enough to say its list type.
Result<std::optional<size_t>> find_info_list(ByteSource& source, const iff::ChunkLayout& layout) {
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    const iff::Chunk& chunk = layout.chunks[i];
    if (!chunk.is("LIST")) continue;
    if (chunk.data_size < kListTypeSize) return fail(bad_list_size());
    SONITAG_ASSIGN(Bytes list_type, source.read_exact(chunk.data_offset(), kListTypeSize));
    if (!starts_with(list_type, "INFO")) continue;
    // Reached only for the INFO list: an open LIST chunk of another type has already been passed
    // over.
    if (chunk.open) return fail(bad_list_size());
    return std::optional<size_t>(i);
  }
  return std::optional<size_t>();
}

}  // namespace

Status check_header(ByteView header) {
  if (!starts_with(header, "RIFF")) return fail(LibError::decode(ContainerKind::wav, "WAV file doesn't contain a RIFF chunk"));
  if (!equals_at(header, 8, "WAVE")) return fail(LibError::decode(ContainerKind::wav, "Found RIFF file, format is not WAVE"));
  return {};
}

namespace {

Result<std::vector<GenericTag>> tags_of(ByteSource& source, const iff::ChunkLayout& layout, TagReading reading) {
  SONITAG_ASSIGN(std::optional<size_t> info, find_info_list(source, layout));
  std::vector<GenericTag> tags;
  bool id3_seen = false;
  for (size_t i = 0; i < layout.chunks.size(); ++i) {
    const iff::Chunk& chunk = layout.chunks[i];
    // An empty `info` equals no index, so without an INFO list this branch never runs.
    if (info == i) {
      SONITAG_ASSIGN(Bytes list, iff::read_data(source, chunk));
      SONITAG_ASSIGN(GenericTag tag, wav::parse_info_list(list, chunk.data_offset()));
      tags.push_back(std::move(tag));
    } else if (!id3_seen && iff::is_id3_chunk(chunk)) {
      // Set before the read, so later ID3 chunks are passed over even if this one yields no tag.
      id3_seen = true;
      SONITAG_ASSIGN(std::optional<GenericTag> tag, iff::read_id3v2_chunk(source, chunk, kForm, reading));
      if (tag) tags.push_back(std::move(*tag));
    }
  }
  return tags;
}

}  // namespace

Result<FileRead> read(ByteSource& source, const ReadRequest& request) {
  return iff::read_file(source, kForm, request, tags_of, read_properties);
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions&) {
  SONITAG_ASSIGN(iff::ChunkLayout layout, iff::read_layout(file, kForm));
  SONITAG_ASSIGN(std::optional<size_t> info, find_info_list(file, layout));
  iff::ChunkChanges changes = iff::no_changes(layout);
  SONITAG_ASSIGN(changes.inserted, wav::build_info_list(tag));
  // The list keeps its place in the file; a file without one gets it after its last chunk.
  if (info) {
    // With the list at index 2, chunk 2 is dropped and the new list goes in at its place. When the
    // tag has nothing to write, `inserted` is empty and the old list is just removed.
    changes.removed[*info] = true;
    changes.insert_before = *info;
  }
  return iff::apply_changes(layout, std::move(changes));
}

}  // namespace sonitag::wav
