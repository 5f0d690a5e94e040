// ASF files (WMA): the tag objects of the header read into one generic tag, a header rebuilt
// around new ones, and the audio properties of the File and Stream Properties Objects.
#pragma once

#include <vector>

#include "containers/asf/asf_objects.h"
#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/read_request.h"
#include "containers/save_options.h"

namespace sonitag::asf {

// The attributes of the Content Description, Extended Content Description, Metadata and Metadata
// Library Objects, as one tag (no tag when the file has none of them), and the audio properties,
// as asked: the header is walked once for both. A walk that stopped short of the header's end is
// a warning of the read.
Result<FileRead> read(ByteSource& file, const ReadRequest& request);

// The file with a new Header Object: its tag objects made from `tag` (none for an empty tag),
// every other object of the header kept byte for byte, the File Properties' file size updated, and
// everything after the header (the Data Object and the indexes) kept where the new header ends.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

// The audio properties of the file whose header `layout` walked.
Result<AudioProperties> read_properties(ByteSource& file, const HeaderLayout& layout);

}  // namespace sonitag::asf
