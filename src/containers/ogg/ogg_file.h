// Ogg Vorbis, Opus and Speex streams: Vorbis comments in the comment packet, the properties from
// the identification packet and the last page.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/ogg/ogg_codecs.h"
#include "containers/save_options.h"

namespace sonitag::ogg {

// The Vorbis comments of a stream of the codec.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, const Codec& codec, StoredView view = StoredView::skip);

// The file with its comment packet rebuilt from the tag.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const Codec& codec, const SaveOptions& options = {});

Result<AudioProperties> read_properties(ByteSource& source, const Codec& codec);

// The readers and the writer of the streams of one codec, as the container table takes them.
template <const Codec& codec>
struct CodecStream {
  static Result<std::vector<GenericTag>> read_tags(ByteSource& source, StoredView view) {
    return ogg::read_tags(source, codec, view);
  }
  static Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
    return ogg::save_tag(tag, file, codec, options);
  }
  static Result<AudioProperties> read_properties(ByteSource& source) { return ogg::read_properties(source, codec); }
};

}  // namespace sonitag::ogg
