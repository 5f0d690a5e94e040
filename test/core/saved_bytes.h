// The writers read a byte source and return an edit; these forms take the bytes of a file and give
// the bytes saved, so that the tests of the writers compare whole files. And the tags they save.
#pragma once

#include <gtest/gtest.h>

#include "containers/container_table.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/iff/id3_chunk.h"
#include "containers/iff/iff_chunks.h"
#include "containers/save_tag.h"
#include "util/audio_input.h"
#include "util/save_audio.h"

namespace sonitag {

namespace test {

// The file after the edit that `writer` makes of it.
template <class Writer>
Result<Bytes> saved(const Bytes& file, Writer writer) {
  SpanSource source(file);
  SONITAG_ASSIGN(Edit edit, writer(source));
  return edit.apply(source);
}

// The file saved with `tag` by the writer of its format in files of `kind`, as the container table
// gives it; a kind that does not carry the format fails the test.
inline Result<Bytes> saved_in(ContainerKind kind, const GenericTag& tag, const Bytes& file,
                              const SaveOptions& options = {}) {
  SaveTag writer = writer_of(kind, tag.format());
  EXPECT_NE(writer, nullptr);
  if (!writer) return fail(LibError::tag_not_supported());
  return saved(file, [&](ByteSource& source) { return writer(tag, source, options); });
}

// The tags of a file of `kind`, as the container table reads them.
inline Result<std::vector<GenericTag>> read_tags(ByteSource& source, ContainerKind kind, TagReading reading = {}) {
  SONITAG_ASSIGN(FileRead read, container_row(kind).read(source, ReadRequest(reading)));
  return std::move(read.tags);
}

// The tags of a file, to change and save; a file that does not read fails the test and gives none.
inline AudioTagSet read_set(const Bytes& file) {
  SpanSource source(file);
  auto set = read_audio(source);
  EXPECT_TRUE(set.ok()) << (set.ok() ? "" : set.error().message());
  return set.ok() ? std::move(set).value() : AudioTagSet{ContainerKind::mpeg, {}, {}};
}

}  // namespace test

inline Result<Bytes> save_tag(const GenericTag& tag, const Bytes& file, const SaveOptions& options = {}) {
  return test::saved(file, [&](ByteSource& source) { return save_tag(tag, source, options); });
}
inline Result<Bytes> save_audio(const AudioTagSet& set, const Bytes& file, const SaveOptions& options = {}) {
  return test::saved(file, [&](ByteSource& source) { return save_audio(set, source, options); });
}

namespace id3v2 {
inline Result<Bytes> replace_leading_tag(ByteView tag_bytes, const Bytes& file) {
  return test::saved(file, [&](ByteSource& source) { return replace_leading_tag(Bytes(tag_bytes.begin(), tag_bytes.end()), source); });
}
}  // namespace id3v2

// Each writer of the container table in its bytes form, with the kind of file its tests give it
// unless they say otherwise.
#define SONITAG_BYTES_FORM(space, default_kind)                                                              \
  namespace space {                                                                                           \
  inline Result<Bytes> save_tag(const GenericTag& tag, const Bytes& file, ContainerKind kind = default_kind) { \
    return test::saved_in(kind, tag, file);                                                                   \
  }                                                                                                           \
  }
SONITAG_BYTES_FORM(id3v1, ContainerKind::mpeg)
SONITAG_BYTES_FORM(ape, ContainerKind::ape)
SONITAG_BYTES_FORM(flac, ContainerKind::flac)
SONITAG_BYTES_FORM(ogg, ContainerKind::opus)
SONITAG_BYTES_FORM(mp4, ContainerKind::mp4)
SONITAG_BYTES_FORM(wav, ContainerKind::wav)
SONITAG_BYTES_FORM(aiff, ContainerKind::aiff)
#undef SONITAG_BYTES_FORM

namespace iff {
inline Result<Bytes> put_id3v2_chunk(ByteView tag_bytes, const Bytes& file, const Form& form) {
  return test::saved(file, [&](ByteSource& source) { return put_id3v2_chunk(tag_bytes, source, form); });
}
inline Result<Bytes> apply_changes(const Bytes& file, const ChunkLayout& layout, const ChunkChanges& changes) {
  return test::saved(file, [&](ByteSource&) { return apply_changes(layout, changes); });
}
}  // namespace iff

}  // namespace sonitag
