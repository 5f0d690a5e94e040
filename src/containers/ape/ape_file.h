// APEv2 tags at the end of a stream, and the ID3 tags around them: in Monkey's Audio, WavPack and
// Musepack files, whose own stream header comes first, and in MPEG files, whose frames have no
// header of their own.
#pragma once

#include <optional>
#include <vector>

#include "containers/ape/stream_bounds.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/read_request.h"
#include "containers/save_options.h"

namespace sonitag::ape {

// Checks the header of a stream of one kind at `offset` (past the leading tags) and gives where
// the part of it that was checked ends: the tags at the end of the stream begin no earlier. Fails
// when the bytes there are no header of the kind.
using CheckStreamHeader = Result<uint64_t> (*)(ByteSource& source, uint64_t offset);

// Where the stream that begins at `offset` ends by its own sizes, for the kinds whose stream says
// (WavPack's blocks); the tags at the end begin there.
using StreamEnd = Result<uint64_t> (*)(ByteSource& source, uint64_t offset);

// The audio properties of a stream of one kind, from its bytes between the tags.
using ReadStreamProperties = Result<AudioProperties> (*)(ByteSource& source, StreamRegion region, DurationScan duration);

// The tags of a stream, in file order: a leading ID3v2 tag, the APE tag (the one at the end, else
// one right after the ID3v2 tag), an ID3v1 tag; and its audio properties, by `properties`, from the
// bytes between the tags that reading them found. `check` knows the stream's own header; it is
// null for MPEG streams. A damaged tag or stream header is an error.
Result<FileRead> read(ByteSource& source, CheckStreamHeader check, ReadStreamProperties properties,
                      const ReadRequest& request);

// The file with its APE tag replaced, inserted or removed. Where removing the tag at the end
// would leave bytes that read as a tag, an empty tag stays in its place, unless `stream_end`
// (null where the kind's stream does not tell) shows them to lie past the stream: an ID3v1 tag
// that mutagen's save left before the APE tag.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, CheckStreamHeader check, const SaveOptions& options = {},
                      StreamEnd stream_end = nullptr);

// The ID3v1 writer of the kinds with a stream header: the last 128 bytes are the tag to write over
// only where reading takes them for one, so that "TAG" inside the header is left alone.
Result<Edit> save_id3v1_tag(const GenericTag& tag, ByteSource& file, CheckStreamHeader check);

// The reader and the writers of the streams whose header `check` knows (or of MPEG streams, with
// a null `check`) and whose properties `properties` reads, as the container table takes them;
// `stream_end` where the kind's stream tells where it ends.
template <CheckStreamHeader check, ReadStreamProperties properties, StreamEnd stream_end = nullptr>
struct StreamFile {
  static Result<FileRead> read(ByteSource& source, const ReadRequest& request) {
    return ape::read(source, check, properties, request);
  }
  static Result<Edit> save_ape_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
    return ape::save_tag(tag, file, check, options, stream_end);
  }
  static Result<Edit> save_id3v1_tag(const GenericTag& tag, ByteSource& file, const SaveOptions&) {
    return ape::save_id3v1_tag(tag, file, check);
  }
};

}  // namespace sonitag::ape
