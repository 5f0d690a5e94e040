// Vorbis comments and pictures in the metadata blocks of native FLAC files.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/flac/flac_blocks.h"
#include "containers/generic_tag.h"
#include "containers/read_request.h"
#include "containers/save_options.h"

namespace sonitag::flac {

// The tags of a FLAC file (a leading ID3v2 tag, and the Vorbis comments with the pictures) and its
// audio properties, as asked: the metadata blocks are walked once for both. The metadata blocks
// the walk could not place (flac_blocks.h) go to the read's warnings.
Result<FileRead> read(ByteSource& source, const ReadRequest& request);

// The file with its VORBIS_COMMENT and PICTURE blocks rebuilt from the tag; a leading ID3v2 tag
// goes with the old blocks.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

// The audio properties of the stream whose metadata blocks `layout` walked; null when they are
// damaged.
Result<AudioProperties> read_properties(ByteSource& source, const StreamLayout* layout, DurationScan duration);

}  // namespace sonitag::flac
