// Vorbis comments and pictures in the metadata blocks of native FLAC files.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/save_options.h"

namespace sonitag::flac {

// The tags of a FLAC file: a leading ID3v2 tag, and the Vorbis comments with the pictures. The
// metadata blocks the walk could not place (flac_blocks.h) go to `warnings`.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, StoredView view, ReadWarnings& warnings);

// The file with its VORBIS_COMMENT and PICTURE blocks rebuilt from the tag; a leading ID3v2 tag
// goes with the old blocks.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

Result<AudioProperties> read_properties(ByteSource& source);

}  // namespace sonitag::flac
