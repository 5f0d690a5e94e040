// Read records built by one call of a JavaScript function, made once per environment: a record
// of ten fields, two lists and two nested objects then costs one crossing of the boundary for
// the whole object instead of one for each key, property and object.
#pragma once

#include <node_api.h>

#include <optional>

#include "lib/call_error.h"
#include "util/api_record.h"

namespace sonitag::lib {

// Compiles the function for this environment, once; where the host refuses, records are built
// property by property instead.
void install_record_maker(napi_env env);

// The record as an object, or nothing when this environment has no record maker.
std::optional<NapiResult<napi_value>> make_record(napi_env env, ApiAudioTags& tags);

}  // namespace sonitag::lib
