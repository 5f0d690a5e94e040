// MPEG audio streams: an ID3v2 tag at the start, an APE tag and an ID3v1 tag at the end.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"

namespace sonitag::mpeg {

// The tags of an MPEG stream, in file order.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, StoredView view = StoredView::skip);

// The file with its APE tag replaced, inserted or removed. The frames have no header of their own
// for the tags at the end to keep out of.
Result<Edit> save_ape_tag(const GenericTag& tag, ByteSource& file);

Result<AudioProperties> read_properties(ByteSource& source);

}  // namespace sonitag::mpeg
