#include "containers/aiff/aiff_file.h"

#include "containers/aiff/aiff_text.h"
#include "containers/iff/id3_chunk.h"

namespace sonitag::aiff {

namespace {

constexpr size_t kMinCommSize = 18;

}  // namespace

Status check_header(ByteView header) {
  if (starts_with(header, "FORM") && (equals_at(header, 8, "AIFF") || equals_at(header, 8, "AIFC"))) return {};
  return fail(LibError::unknown_container());
}

// The chunks an AIFF reader needs before it can trust the file to be AIFF at all.
Status check_chunks(const iff::ChunkLayout& layout) {
  const iff::Chunk* comm = layout.first("COMM");
  if (!comm) return fail(LibError::decode(ContainerKind::aiff, "File does not contain a \"COMM\" chunk"));
  if (comm->data_size < kMinCommSize) {
    return fail(LibError::decode(ContainerKind::aiff, "File has an invalid \"COMM\" chunk size (< 18)"));
  }
  if (!layout.first(kForm.sound_chunk)) {
    return fail(LibError::decode(ContainerKind::aiff, "File does not contain a \"SSND\" chunk"));
  }
  return {};
}

namespace {

Result<std::vector<GenericTag>> tags_of(ByteSource& source, const iff::ChunkLayout& layout, TagReading reading) {
  const iff::Chunk* id3_chunk = nullptr;
  const iff::Chunk* first_text_chunk = nullptr;
  for (const iff::Chunk& chunk : layout.chunks) {
    if (!id3_chunk && iff::is_id3_chunk(chunk)) id3_chunk = &chunk;
    if (!first_text_chunk && aiff::is_text_chunk(chunk)) first_text_chunk = &chunk;
  }
  std::vector<GenericTag> tags;
  if (id3_chunk) {
    SONITAG_ASSIGN(std::optional<GenericTag> tag, iff::read_id3v2_chunk(source, *id3_chunk, kForm, reading));
    if (tag) tags.push_back(std::move(*tag));
  }
  SONITAG_ASSIGN(std::optional<GenericTag> text_tag, aiff::read_text_tag(source, layout));
  if (text_tag) {
    // In file order: the text tag comes first when its first chunk does.
    bool text_first = !id3_chunk || first_text_chunk->offset < id3_chunk->offset;
    tags.insert(text_first ? tags.begin() : tags.end(), std::move(*text_tag));
  }
  return tags;
}

}  // namespace

Result<FileRead> read(ByteSource& source, const ReadRequest& request) {
  return iff::read_file(source, kForm, request, tags_of, read_properties);
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions&) {
  SONITAG_ASSIGN(iff::ChunkLayout layout, iff::read_layout(file, kForm));
  iff::ChunkChanges changes = iff::no_changes(layout);
  changes.inserted = aiff::build_text_chunks(tag);
  // The new chunks take the place of the first old one; without any they follow the last chunk.
  for (size_t end = layout.chunks.size(); end > 0; --end) {
    const size_t i = end - 1;
    if (!aiff::is_text_chunk(layout.chunks[i])) continue;
    changes.removed[i] = true;
    changes.insert_before = i;
  }
  return iff::apply_changes(layout, std::move(changes));
}

}  // namespace sonitag::aiff
