// Merging a caller's record into a generic tag: absent fields leave the tag's items alone.
#pragma once

#include "containers/generic_tag.h"
#include "util/api_record.h"

namespace sonitag {

void apply_tags(const ApiAudioTags& record, GenericTag& tag);

}  // namespace sonitag
