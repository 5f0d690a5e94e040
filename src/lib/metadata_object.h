// The record of readMetadata as a JavaScript object.
#pragma once

#include <node_api.h>

#include "lib/call_error.h"
#include "util/metadata_record.h"

namespace sonitag::lib {

// {container, codec, audio, tags, common}: present fields only, in record order; `common` starts
// with readTags' record for the same file. Bytes go over without a copy.
NapiResult<napi_value> metadata_to_js(napi_env env, MetadataRecord record);

}  // namespace sonitag::lib
