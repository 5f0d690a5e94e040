// The chunk layout shared by RIFF WAVE (little-endian sizes) and AIFF / AIFF-C (big-endian sizes):
// a 12-byte container header ("RIFF" or "FORM", the container size, the form type) followed by
// chunks of a four-character identifier, a 32-bit size, the data and a pad byte when the size is odd.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "containers/byte_source.h"
#include "containers/container_kind.h"
#include "containers/edit.h"
#include "containers/read_request.h"

namespace sonitag::iff {

inline constexpr size_t kContainerHeaderSize = 12;
inline constexpr size_t kChunkHeaderSize = 8;
// More chunks than any real file has; a walk past it is refused rather than left to run.
inline constexpr size_t kMaxChunks = 1 << 16;

struct Chunk {
  std::string id;
  uint64_t offset = 0;          // of the chunk header
  uint32_t declared_size = 0;
  uint64_t data_size = 0;       // the data that exists: the declared size, cut at the end of the file
  // The chunk runs to the end of the file: its declared size runs past it, or it is a sound chunk
  // written before its size was known (Form::sound_may_stream).
  bool open = false;
  bool pad_missing = false;     // odd size, and the file ends right after the data

  uint64_t data_offset() const { return offset + kChunkHeaderSize; }
  bool has_pad() const { return (data_size & 1) != 0 && !open && !pad_missing; }
  uint64_t end() const { return data_offset() + data_size + (has_pad() ? 1 : 0); }
  bool is(std::string_view name) const { return id == name; }
};

struct ChunkLayout;

// What tells the containers of this layout apart: RIFF WAVE and AIFF.
struct Form {
  ContainerKind kind;           // named in the errors of its files
  bool big_endian;              // the byte order of the sizes
  std::string_view sound_chunk;  // the chunk that holds the audio
  // Fails for a container header (its first 12 bytes) that is not the form's.
  Status (*check_header)(ByteView header);
  // Fails for a walked layout that lacks a chunk the form must hold; null where none must be there.
  Status (*check_chunks)(const ChunkLayout& layout);
  // Recorders and pipes write the sound chunk, and the container, before they know how long they
  // are, and leave size 0 (or 0xFFFFFFFF): such a sound chunk followed by bytes that are no chunk
  // runs to the end of the file, as players play it, and such a container holds the whole file.
  bool sound_may_stream;
};

struct ChunkLayout {
  bool big_endian = false;
  std::vector<Chunk> chunks;  // in file order
  // Where the last chunk ends. Bytes after it (a cut chunk header, data after a container that
  // declares itself shorter than the file) are no chunks; a save keeps them as they are.
  uint64_t chunks_end = kContainerHeaderSize;
  uint64_t file_size = 0;

  const Chunk* first(std::string_view id) const;
};

// Walks the chunks of a source of the form by their headers alone, never reading chunk data.
// A container size larger than the file is taken as the file's size; one that ends inside a chunk
// is taken as too small, and the chunks are walked to the end of the file. A chunk is honoured to
// its own end, cut at the end of the file, but for a streamed sound chunk (Form::sound_may_stream).
// The walk stops at the end of the container, where the file ends inside a chunk header, or where
// the bytes are no chunk header.
Result<ChunkLayout> read_layout(ByteSource& source, const Form& form);

// The tags of a file of the form, from the chunks of its layout.
using ReadChunkTags = Result<std::vector<GenericTag>> (*)(ByteSource& source, const ChunkLayout& layout, TagReading reading);
// Its audio properties from the chunks of its layout; null when the chunks do not walk.
using ReadChunkProperties = Result<AudioProperties> (*)(ByteSource& source, const ChunkLayout* layout);

// The read of a file of the form: the chunks walked once for its tags and its properties, as asked.
Result<FileRead> read_file(ByteSource& source, const Form& form, const ReadRequest& request, ReadChunkTags tags,
                           ReadChunkProperties properties);

// The data of a chunk, as much of it as the file holds.
Result<Bytes> read_data(ByteSource& source, const Chunk& chunk);

// Appends a whole chunk: identifier, size in the container's byte order, data, pad byte.
void put_chunk(Bytes& out, std::string_view id, ByteView data, bool big_endian);

// A change to the chunks of a container: chunks taken out (with their pad bytes) and whole chunks
// put in before the chunk at `insert_before`, or after the last chunk when it is the chunk count.
struct ChunkChanges {
  std::vector<bool> removed;  // one flag per chunk of the layout
  size_t insert_before = 0;
  Bytes inserted;
};

// No chunk removed, nothing inserted.
ChunkChanges no_changes(const ChunkLayout& layout);

// The file with the changes made to its container and the container size set to the length of
// its chunks. A last chunk that was cut short or misses its pad byte is made whole when chunks are
// appended after it, so that they can be found. The bytes after the chunks are kept after them.
Result<Edit> apply_changes(const ChunkLayout& layout, ChunkChanges changes);

}  // namespace sonitag::iff
