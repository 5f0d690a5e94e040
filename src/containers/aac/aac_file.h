// ADTS streams of AAC audio: an ID3v2 tag at the start, an ID3v1 tag at the end.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/generic_tag.h"

namespace sonitag::aac {

// The tags of an ADTS stream, in file order.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, StoredView view = StoredView::skip);

Result<AudioProperties> read_properties(ByteSource& source);

}  // namespace sonitag::aac
