// writeMetadata's arguments in their internal form: the changes, by the rows of the common record
// in util/field_table.h, and the options.
#pragma once

#include <node_api.h>

#include "lib/call_error.h"
#include "util/metadata_changes.h"

namespace sonitag::lib {

// A plain object whose properties are fields of readMetadata's common record (a value sets one,
// null removes it, undefined leaves it), `pictures` and `custom`. Not a plain object, a property of
// another name, or a value of the wrong type is an error that names the field.
NapiResult<MetadataChanges> changes_from_js(napi_env env, napi_value value);

// Undefined for the defaults, or a plain object of `id3v2Version` (3 or 4), `otherTags` ("update",
// "keep" or "remove") and `padding` ("reuse" or "exact").
NapiResult<WriteOptions> write_options_from_js(napi_env env, napi_value value);

}  // namespace sonitag::lib
