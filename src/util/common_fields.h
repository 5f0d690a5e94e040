// The common fields of readMetadata, gathered from every tag of a file.
#pragma once

#include <vector>

#include "containers/generic_tag.h"
#include "util/metadata_record.h"

namespace sonitag {

// Each field from the first of `tags` that has it: the primary tag first, then the others in file
// order. The ten functions' fields are those of tags_from_tag; an artist list that one tag leaves
// empty comes from the next. The tags are used up: their front covers move into the record.
CommonFields common_fields(const std::vector<GenericTag*>& tags);

}  // namespace sonitag
