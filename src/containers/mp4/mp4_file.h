// The item list of MP4 files: moov > udta > meta > ilst.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/save_options.h"

namespace sonitag::mp4 {

// The item list of an MP4 file.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, StoredView view = StoredView::skip);

// The file with its ilst atom replaced or created.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

Result<AudioProperties> read_properties(ByteSource& source);

}  // namespace sonitag::mp4
