// One row per container kind: everything the library does with files of the kind. Its readers and
// writers live in the kind's folder and in the folders of the tag formats; this table is the one
// place that ties them to the kinds, and the only code that names a kind's folder.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/container_kind.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/read_request.h"
#include "containers/read_warning.h"
#include "containers/save_options.h"

namespace sonitag {

// What a read of a file of the kind asks for (read_request.h): every tag, in file order, with their
// stored views when asked, and the audio properties from the stream headers, in one pass. What a
// tag's own structure made the read step over is in the tag; what the container's did is in the
// read's `warnings`.
using ReadFile = Result<FileRead> (*)(ByteSource& file, const ReadRequest& request);
// One tag saved into a file of the kind, as an edit of the file.
using SaveTag = Result<Edit> (*)(const GenericTag& tag, ByteSource& file, const SaveOptions& options);

// A short list, fixed when the table is compiled.
template <class T, size_t N>
struct FixedList {
  std::array<T, N> items{};
  size_t count = 0;
  constexpr std::span<const T> list() const { return {items.data(), count}; }
};

// How many of a file's first bytes identification reads: every signature lies within them.
inline constexpr size_t kSignatureWindow = 36;
// How many bytes after a leading ID3v2 tag an after_id3v2 signature may take.
inline constexpr size_t kAfterId3v2Size = 4;
// How many bytes of the first packet of a stream a multiplexed signature may take.
inline constexpr size_t kStreamHeadSize = 16;

// The first bytes, up to `head_size`, of the first packet of each logical stream of a file that
// carries several side by side, in file order.
using StreamHeads = Result<std::vector<Bytes>> (*)(ByteSource& file, size_t head_size);

// One way identification (identify.cpp) recognises a kind.
struct Signature {
  enum class Test {
    // The file starts with `magic` and the window holds `window` bytes at least: the file is of
    // the family of kinds with that magic, and of this kind when `text` is at `at` (or `text` is
    // empty). A file of a family that none of its kinds claims is of no known kind.
    family,
    // 0xFF and a second byte that `sync` accepts: the frame sync of a stream, at the start of the
    // file or past a leading ID3v2 tag and some junk.
    frame_sync,
    // Where no family claims the file: `text` at `at`, in a window of `window` bytes at least.
    // These are tried in the order of the rows; the first to match wins.
    general,
    // `text` starts the bytes right after a leading ID3v2 tag.
    after_id3v2,
    // Where the family of `magic` claims the file but none of its kinds does by the window: `text`
    // begins one of the streams that `streams` finds in the file (an Ogg file whose first stream
    // is video). The first stream, in file order, that a kind claims decides.
    multiplexed,
  };
  Test test;
  // Bytes that hold a NUL (a GUID) go in as a std::string_view of their full length ("..."sv).
  std::string_view magic;
  size_t window = 0;
  size_t at = 0;
  std::string_view text;
  bool (*sync)(uint8_t second) = nullptr;
  StreamHeads streams = nullptr;
};

struct CarriedFormat {
  TagFormat format;
  SaveTag save;
};

struct ContainerRow {
  ContainerKind kind;
  // The kind as callers see it: readMetadata's `container`, the types' union, the command line's
  // help ("MP3", "Musepack", "Monkey's Audio", ...). Error texts name kinds as container_kind.h
  // says.
  std::string_view display_name;
  // The endings of the names of files of the kind, lower case (".mp3", ".m4a"): the command line's
  // scan reads the files so named. Identification never looks at a file's name.
  FixedList<std::string_view, 4> extensions;
  FixedList<Signature, 4> signatures;
  ReadFile read;
  TagFormat primary;
  FixedList<CarriedFormat, 3> carries;  // the formats read and written back, with their writers
};

std::span<const ContainerRow> container_rows();
const ContainerRow& container_row(ContainerKind kind);

TagFormat primary_tag_format(ContainerKind kind);

// True for exactly the tag formats a container kind reads and writes back.
bool supports(ContainerKind kind, TagFormat format);

// The writer of `format` in a file of `kind`, or null when the kind does not carry the format.
SaveTag writer_of(ContainerKind kind, TagFormat format);

// The audio properties of a source of the kind, without its tags. Headers that are missing or
// damaged leave fields absent; only a failure to read the source is an error.
Result<AudioProperties> read_audio_properties(ByteSource& source, ContainerKind kind,
                                              DurationScan duration = DurationScan::headers);

}  // namespace sonitag
