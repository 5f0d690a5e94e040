/*
 * Walks a container's chunk headers into a layout, and turns changes to that layout into an edit
 * of the file. Reading goes through `read_file`, which walks once and hands the layout to the
 * form's tag and property readers. Saving starts from `read_layout`, marks removals and inserted
 * bytes in a `ChunkChanges` made for that same layout, and ends in `apply_changes`. The removal
 * flags and `insert_before` are indexes into the layout's chunks, so the two must stay paired.
 */
#include "containers/iff/iff_chunks.h"

#include "containers/property_support.h"

#include <algorithm>
#include <limits>

namespace sonitag::iff {

namespace {

// Chunk identifiers are four printable ASCII characters; anything else is not a chunk header.
bool is_chunk_id(ByteView id) {
  return std::all_of(id.begin(), id.end(), [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// True when the 8 bytes at `pos` are a chunk header whose chunk fits the file.
Result<bool> chunk_header_at(ByteSource& source, uint64_t pos, bool big_endian) {
  // `pos` must not lie past the end of the file, or this unsigned subtraction would wrap. The same
  // holds for the size comparison below, which relies on the header fitting.
  if (source.size() - pos < kChunkHeaderSize) return false;
  SONITAG_ASSIGN(Bytes header, source.read_exact(pos, kChunkHeaderSize));
  ByteReader reader(ByteView(header).subspan(4));
  uint32_t size = *(big_endian ? reader.read_u32_be() : reader.read_u32_le());
  return is_chunk_id(ByteView(header).first(4)) && size <= source.size() - pos - kChunkHeaderSize;
}

}  // namespace

const Chunk* ChunkLayout::first(std::string_view id) const {
  for (const Chunk& chunk : chunks) {
    if (chunk.is(id)) return &chunk;
  }
  return nullptr;
}

Result<ChunkLayout> read_layout(ByteSource& source, const Form& form) {
  ChunkLayout layout;
  layout.big_endian = form.big_endian;
  layout.file_size = source.size();
  SONITAG_ASSIGN(Bytes header, source.read_exact(0, kContainerHeaderSize));
  SONITAG_TRY(form.check_header(header));

  ByteReader size_field(ByteView(header).subspan(4, 4));
  uint32_t declared = *(layout.big_endian ? size_field.read_u32_be() : size_field.read_u32_le());
  // The declared size counts from byte 8, after the identifier and the size field. Widening it
  // before the addition keeps a size near 0xFFFFFFFF from wrapping to a tiny container.
  uint64_t container_end = std::min<uint64_t>(8 + uint64_t{declared}, layout.file_size);
  if (form.sound_may_stream && declared == 0) container_end = layout.file_size;

  uint64_t pos = kContainerHeaderSize;
  // `pos` never passes the end of the file, since a chunk's data is cut there and a pad byte is
  // counted only when it exists. That keeps the subtraction from wrapping. Each turn advances by
  // at least the 8 header bytes, so the walk ends.
  while (pos < container_end && layout.file_size - pos >= kChunkHeaderSize) {
    if (layout.chunks.size() == kMaxChunks) return fail(LibError::oversized());
    SONITAG_ASSIGN(Bytes chunk_header, source.read_exact(pos, kChunkHeaderSize));
    ByteView id = ByteView(chunk_header).first(4);
    if (!is_chunk_id(id)) break;
    ByteReader reader(ByteView(chunk_header).subspan(4));
    Chunk chunk;
    chunk.id = std::string(text_of(id));
    chunk.offset = pos;
    chunk.declared_size = *(layout.big_endian ? reader.read_u32_be() : reader.read_u32_le());
    const uint64_t available = layout.file_size - chunk.data_offset();
    chunk.open = chunk.declared_size > available;
    // A size of 0 is ambiguous: the chunk may be truly empty or still unsized. It counts as empty
    // only when a plausible chunk header, with a size that fits the file, comes right after it.
    if (form.sound_may_stream && chunk.declared_size == 0 && available > 0 && chunk.is(form.sound_chunk)) {
      SONITAG_ASSIGN(bool chunk_follows, chunk_header_at(source, chunk.data_offset(), layout.big_endian));
      chunk.open = !chunk_follows;
    }
    chunk.data_size = chunk.open ? available : chunk.declared_size;
    // With a declared size of 5 and 5 bytes left, the pad byte is missing and the chunk ends at
    // the file's end. With 6 left, the sixth is taken as the pad.
    chunk.pad_missing = !chunk.open && (chunk.data_size & 1) && chunk.data_size == available;
    pos = chunk.end();
    layout.chunks.push_back(std::move(chunk));
    // A container size that ends inside a chunk is plainly wrong; the chunks go on to the end of
    // the file. One that ends between chunks may be followed by bytes that are no chunks at all.
    if (pos > container_end) container_end = layout.file_size;
  }
  layout.chunks_end = pos;
  if (form.check_chunks) SONITAG_TRY(form.check_chunks(layout));
  return layout;
}

Result<Bytes> read_data(ByteSource& source, const Chunk& chunk) {
  return source.read_exact(chunk.data_offset(), static_cast<size_t>(chunk.data_size));
}

// The size field holds the data length without the pad byte: 3 bytes of data append 12 bytes in
// all, with a size of 3.
void put_chunk(Bytes& out, std::string_view id, ByteView data, bool big_endian) {
  ByteWriter writer(out);
  writer.put_text(id);
  uint32_t size = static_cast<uint32_t>(data.size());
  if (big_endian) {
    writer.put_u32_be(size);
  } else {
    writer.put_u32_le(size);
  }
  writer.put_bytes(data);
  if (data.size() & 1) writer.put_u8(0);
}

// Starting `insert_before` at the chunk count makes bytes put in `inserted` an append unless the
// caller moves it.
ChunkChanges no_changes(const ChunkLayout& layout) {
  ChunkChanges changes;
  changes.removed.assign(layout.chunks.size(), false);
  changes.insert_before = layout.chunks.size();
  return changes;
}

// Works in two passes: the first sums the length of what will stay, the second lays out the edit.
// Both must treat each chunk alike, or the container size written up front would not match the
// chunks after it.
Result<Edit> apply_changes(const ChunkLayout& layout, ChunkChanges changes) {
  const size_t count = layout.chunks.size();
  const bool appends = changes.insert_before >= count && !changes.inserted.empty();
  // Only the last chunk can be cut short or miss its pad byte; chunks appended after it are found
  // again only when it says how long it really is.
  auto made_whole = [&](size_t i) {
    const Chunk& chunk = layout.chunks[i];
    return appends && i + 1 == count && (chunk.open || chunk.pad_missing);
  };
  // `inserted` is counted as it stands, so it must already hold whole chunks with their pad bytes,
  // as `put_chunk` makes them.
  uint64_t length = kContainerHeaderSize + changes.inserted.size();
  for (size_t i = 0; i < count; ++i) {
    if (changes.removed[i]) continue;
    const Chunk& chunk = layout.chunks[i];
    // A last chunk of 5 data bytes without a pad counts as 8 + 5 + 1 = 14 when made whole, and as
    // 13 when kept as it is.
    length += made_whole(i) ? kChunkHeaderSize + chunk.data_size + (chunk.data_size & 1) : chunk.end() - chunk.offset;
  }
  const uint64_t container_size = length - 8;
  if (container_size > std::numeric_limits<uint32_t>::max()) return fail(LibError::oversized());

  Edit edit(layout.file_size);
  auto put_size = [&](uint64_t size) {
    Bytes field;
    ByteWriter writer(field);
    if (layout.big_endian) {
      writer.put_u32_be(static_cast<uint32_t>(size));
    } else {
      writer.put_u32_le(static_cast<uint32_t>(size));
    }
    edit.add(field);
  };
  edit.keep(0, 4);
  put_size(container_size);
  edit.keep(8, kContainerHeaderSize - 8);
  for (size_t i = 0; i < count; ++i) {
    if (i == changes.insert_before) edit.add(std::move(changes.inserted));
    if (changes.removed[i]) continue;
    const Chunk& chunk = layout.chunks[i];
    if (!made_whole(i)) {
      edit.keep(chunk.offset, chunk.end() - chunk.offset);
      continue;
    }
    // A chunk made whole gets its real data size in place of the declared one, so that a reader
    // stepping over it lands on the appended chunks.
    if (chunk.data_size > std::numeric_limits<uint32_t>::max()) return fail(LibError::oversized());
    edit.keep(chunk.offset, 4);
    put_size(chunk.data_size);
    edit.keep(chunk.data_offset(), chunk.data_size);
    if (chunk.data_size & 1) edit.add(Bytes{0});
  }
  // The loop stops before the chunk count, so an append is placed here, ahead of the bytes that
  // follow the chunks.
  if (changes.insert_before >= count) edit.add(std::move(changes.inserted));
  edit.keep(layout.chunks_end, layout.file_size - layout.chunks_end);
  return edit;
}

Result<FileRead> read_file(ByteSource& source, const Form& form, const ReadRequest& request, ReadChunkTags tags,
                           ReadChunkProperties properties) {
  // The result is not unwrapped yet because the two paths treat a failed walk differently: with
  // tags requested it is returned as an error, while properties alone can go on with a null
  // layout.
  auto walked = read_layout(source, form);
  if (!request.tags) {
    // Properties alone: chunks that do not walk leave the fields absent.
    SONITAG_ASSIGN(std::optional<ChunkLayout> layout, unless_damaged(std::move(walked)));
    return properties_alone(properties(source, layout ? &*layout : nullptr));
  }
  SONITAG_ASSIGN(ChunkLayout layout, std::move(walked));
  FileRead read;
  SONITAG_ASSIGN(read.tags, tags(source, layout, request.reading));
  if (request.properties) {
    SONITAG_ASSIGN(read.audio, properties(source, &layout));
  }
  return read;
}

}  // namespace sonitag::iff
