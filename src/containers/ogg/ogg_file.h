// Ogg Vorbis, Opus and Speex streams: Vorbis comments in the comment packet, the properties from
// the identification packet and the last page.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/ogg/ogg_codecs.h"
#include "containers/ogg/ogg_headers.h"
#include "containers/read_request.h"
#include "containers/save_options.h"

namespace sonitag::ogg {

// The Vorbis comments of a stream of the codec, and its audio properties, as asked: the header
// pages are read once for both.
Result<FileRead> read(ByteSource& source, const Codec& codec, const ReadRequest& request);

// The file with its comment packet rebuilt from the tag.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const Codec& codec, const SaveOptions& options = {});

// The audio properties of the stream whose header pages `scan` read; null when they are damaged.
Result<AudioProperties> read_properties(ByteSource& source, const Codec& codec, const HeaderScan* scan,
                                        DurationScan duration);

// The reader and the writer of the streams of one codec, as the container table takes them.
template <const Codec& codec>
struct CodecStream {
  static Result<FileRead> read(ByteSource& source, const ReadRequest& request) { return ogg::read(source, codec, request); }
  static Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
    return ogg::save_tag(tag, file, codec, options);
  }
};

}  // namespace sonitag::ogg
