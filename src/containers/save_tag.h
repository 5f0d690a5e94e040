// Saving one generic tag into the bytes of an audio file.
#pragma once

#include "containers/bytes.h"
#include "containers/generic_tag.h"
#include "containers/lib_error.h"

namespace sonitag {

// The destination with `tag` written in the place its format has in the destination's container.
// The destination is identified again first, so a change made by an earlier save is seen. On
// failure nothing is returned and the destination is as it was.
Result<Bytes> save_tag(const GenericTag& tag, const Bytes& destination);

}  // namespace sonitag
