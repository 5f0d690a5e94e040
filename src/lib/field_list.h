// The `fields` property of the exports object: the common fields that readMetadata gives and
// writeMetadata writes, from the rows of util/field_table.h.
#pragma once

#include <node_api.h>

#include "lib/call_error.h"

namespace sonitag::lib {

// Defines `fields` on `exports`: a frozen array, in the order of the rows, of frozen objects
// {name, type, inTags}: a group's fields named "group.field", the type "string", "string[]",
// "number", "boolean", "position" or "image", and whether readTags' record has the field.
NapiStatus define_field_list(napi_env env, napi_value exports);

}  // namespace sonitag::lib
