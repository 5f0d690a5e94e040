// The item list of MP4 files: moov > udta > meta > ilst.
#pragma once

#include <vector>

#include "containers/audio_properties.h"
#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/mp4/atom.h"
#include "containers/read_request.h"
#include "containers/save_options.h"

namespace sonitag::mp4 {

// The item list of an MP4 file, and the audio properties of its first sound track, as asked: the
// top-level "moov" atom is found once for both.
Result<FileRead> read(ByteSource& source, const ReadRequest& request);

// The file with its ilst atom replaced or created.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

// The audio properties of the movie whose "moov" atom is `moov`.
Result<AudioProperties> read_properties(ByteSource& source, const Atom& moov);

}  // namespace sonitag::mp4
