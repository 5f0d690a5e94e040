// The save loop: every tag of a file written back, one after another, as one edit.
#pragma once

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/lib_error.h"
#include "containers/read_tag_set.h"
#include "containers/save_options.h"

namespace sonitag {

// The edit of `file` that saves each tag of the set, in the set's order: each tag's writer reads
// the file as the tags before it left it. The first failure ends the loop; then nothing is
// returned, so a file is never left with some tags saved.
Result<Edit> save_audio(const AudioTagSet& set, ByteSource& file, const SaveOptions& options = {});

}  // namespace sonitag
