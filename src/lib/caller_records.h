// The read records and the caller's ApiAudioTags between JavaScript objects and their internal
// form, by the rows of util/field_table.h.
#pragma once

#include <node_api.h>

#include "lib/call_error.h"
#include "util/api_record.h"
#include "util/metadata_operations.h"
#include "util/metadata_record.h"
#include "util/recover_operation.h"

namespace sonitag::lib {

// Fields in row order, the image's bytes copied; the first error ends the conversion and gives up
// what was converted.
NapiResult<ApiAudioTags> tags_from_js(napi_env env, napi_value value);

// readMetadata's options: undefined for none, else an object of the rows of MetadataOptions, no
// other field, and a `duration` of the texts the operation knows.
NapiResult<MetadataOptions> metadata_options_from_js(napi_env env, napi_value value);

// A new object with the present fields in row order, built by the environment's record maker, or
// property by property where it has none. Bytes go over without a copy; a stored picture that is
// the common image shares its Buffer.
NapiResult<napi_value> tags_to_js(napi_env env, ApiAudioTags tags);
NapiResult<napi_value> metadata_to_js(napi_env env, MetadataRecord record);
// An array of them, property by property: made rarely, it needs no maker.
NapiResult<napi_value> recovered_to_js(napi_env env, std::vector<Recovered> done);

}  // namespace sonitag::lib
