// Making writeMetadata's changes in one tag, where the field table says the tag keeps each field.
#pragma once

#include "containers/generic_tag.h"
#include "util/metadata_changes.h"

namespace sonitag {

// The pictures first, then the fields in the order of the field table (the front cover among them,
// after the pictures), then the free-form fields. A field is removed by removing every item that
// gives it a value, and set by putting its values in their place; what the tag's format has no
// place for is passed over.
void apply_changes(const MetadataChanges& changes, GenericTag& tag);

}  // namespace sonitag
