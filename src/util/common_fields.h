// The common fields of readMetadata, gathered from every tag of a file.
#pragma once

#include <vector>

#include "containers/generic_tag.h"
#include "util/metadata_record.h"

namespace sonitag {

// Each field from the first of `tags` that has it: the primary tag first, then the others in file
// order, read where the field table says the tags keep it. The ten functions' fields are read as
// readTags reads them, but that lists are given as stored, a value an entry: an artist list that
// holds "Earth, Wind & Fire" is one artist. The tags are used up: their front covers move into
// the record.
CommonFields common_fields(const std::vector<GenericTag*>& tags);

}  // namespace sonitag
