// Saving one generic tag into an audio file.
#pragma once

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/lib_error.h"
#include "containers/save_options.h"

namespace sonitag {

// The edit of `file` that writes `tag` in the place its format has in the file's container. The
// file is identified again first, so a change made by an earlier save of the same loop is seen.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options = {});

}  // namespace sonitag
