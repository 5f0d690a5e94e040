// RIFF INFO lists: a "LIST" chunk of list type "INFO" holding one sub-chunk per item, a
// four-character identifier and a zero-terminated text.
#pragma once

#include "containers/bytes.h"
#include "containers/generic_tag.h"
#include "containers/lib_error.h"

namespace sonitag::wav {

// The items of an INFO list, `list` being the data of the LIST chunk ("INFO" and the items), which
// begins at `offset` of the file. Identifiers the field mapping does not know ("ISFT", "IENG", ...)
// become unknown items. An item whose identifier is not one is skipped by its size, and one whose
// value runs past the list ends the items there, each with a warning. Fails for a list too short
// to say its list type.
Result<GenericTag> parse_info_list(ByteView list, uint64_t offset = 0);

// The whole LIST chunk for the items with non-empty text, every item ending on an even offset;
// no bytes when there are none.
Result<Bytes> build_info_list(const GenericTag& tag);

}  // namespace sonitag::wav
