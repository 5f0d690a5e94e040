// The caller records ApiAudioTags, ApiPosition and ApiImage, between JavaScript objects and their
// internal form.
#pragma once

#include <node_api.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/call_error.h"
#include "lib/caller_buffer.h"
#include "util/api_record.h"

namespace sonitag::lib {

// Fields in record order, the image's bytes copied; the first error ends the conversion and gives
// up what was converted.
NapiResult<ApiAudioTags> tags_from_js(napi_env env, napi_value value);

// A new object with the present fields in record order; image bytes go over without a copy.
NapiResult<napi_value> tags_to_js(napi_env env, ApiAudioTags tags);

// A new array of the texts, in order.
NapiResult<napi_value> string_list_to_js(napi_env env, std::vector<std::string> texts);

}  // namespace sonitag::lib
