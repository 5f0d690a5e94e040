// The save loop: every tag of a file written back, one after another, in memory.
#pragma once

#include "containers/generic_tag.h"
#include "containers/lib_error.h"

namespace sonitag {

// The file's bytes after each tag of the set was saved into them, in the set's order. The first
// failure ends the loop; then nothing is returned, so a file is never left with some tags saved.
Result<Bytes> save_audio(const AudioTagSet& set, const Bytes& destination);

}  // namespace sonitag
