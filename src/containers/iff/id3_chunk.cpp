#include "containers/iff/id3_chunk.h"

#include <algorithm>

#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_header.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"

namespace sonitag::iff {

namespace {

constexpr uint8_t kFooterFlag = 0x10;
constexpr uint64_t kLargestTagBody = (uint64_t{1} << 28) - 1;

// Some muxers declare more tag than they put in the chunk (the padding they counted is missing).
// The header is made to declare what is there, so the frames that are there can be read.
void cut_tag_to(Bytes& tag) {
  uint64_t body = std::min<uint64_t>(tag.size() - id3v2::kHeaderSize, kLargestTagBody);
  tag.resize(static_cast<size_t>(id3v2::kHeaderSize + body));
  tag[5] &= static_cast<uint8_t>(~kFooterFlag);
  for (size_t i = 0; i < 4; ++i) tag[6 + i] = static_cast<uint8_t>((body >> (7 * (3 - i))) & 0x7F);
}

}  // namespace

bool is_id3_chunk(const Chunk& chunk) { return chunk.is("ID3 ") || chunk.is("id3 "); }

Result<std::optional<GenericTag>> read_id3v2_chunk(ByteSource& source, const Chunk& chunk, const Form& form,
                                                   TagReading reading) {
  if (chunk.open) return fail(LibError::decode(form.kind, "File has a tag with an invalid size"));
  SONITAG_ASSIGN(Bytes data, read_data(source, chunk));
  SpanSource chunk_source(data);
  SONITAG_ASSIGN(std::optional<uint64_t> tag_size, id3v2::tag_size_at(chunk_source, 0));
  if (!tag_size || data.size() < id3v2::kHeaderSize) return std::optional<GenericTag>();
  if (*tag_size > data.size()) {
    cut_tag_to(data);
  } else {
    data.resize(static_cast<size_t>(*tag_size));
  }
  SONITAG_ASSIGN(GenericTag tag, id3v2::parse_tag(data, reading, chunk.data_offset()));
  return std::optional<GenericTag>(std::move(tag));
}

Result<Edit> put_id3v2_chunk(ByteView tag_bytes, ByteSource& file, const Form& form) {
  SONITAG_ASSIGN(ChunkLayout layout, read_layout(file, form));
  ChunkChanges changes = no_changes(layout);
  // Every ID3 chunk goes, not only the first: one left behind would be read instead of the new one.
  for (size_t i = 0; i < layout.chunks.size(); ++i) changes.removed[i] = is_id3_chunk(layout.chunks[i]);
  if (!tag_bytes.empty()) put_chunk(changes.inserted, "ID3 ", tag_bytes, layout.big_endian);
  return apply_changes(layout, std::move(changes));
}

Result<Edit> save_id3v2_chunk(const GenericTag& tag, ByteSource& file, const Form& form, const SaveOptions& options) {
  SONITAG_ASSIGN(ChunkLayout layout, read_layout(file, form));
  // The room of the one ID3 chunk of the file, which a tag that fits it is written into, where it
  // stands.
  const Chunk* room = nullptr;
  for (const Chunk& chunk : layout.chunks) {
    if (!is_id3_chunk(chunk)) continue;
    room = room ? nullptr : &chunk;
    if (!room) break;
  }
  if (room && room->open) room = nullptr;
  const Chunk* sound = layout.first(form.sound_chunk);
  uint64_t audio_size = sound ? sound->data_size : 0;
  SONITAG_ASSIGN(Bytes tag_bytes, id3v2::build_tag(tag, id3v2::layout_in(options, room ? room->data_size : 0, audio_size)));
  if (options.padding == Padding::reuse && room && !tag_bytes.empty() && tag_bytes.size() == room->data_size) {
    return Edit::splice(file.size(), room->data_offset(), room->data_size, std::move(tag_bytes));
  }
  return put_id3v2_chunk(tag_bytes, file, form);
}

}  // namespace sonitag::iff
