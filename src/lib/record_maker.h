// Read records built by one call of a JavaScript function, made once per environment from the
// rows of util/field_table.h: a record of ten fields, or readMetadata's object of some twenty-five,
// then costs one crossing of the boundary for the whole object instead of one for each key,
// property and object.
#pragma once

#include <node_api.h>

#include <optional>

#include "lib/call_error.h"
#include "util/api_record.h"
#include "util/metadata_record.h"

namespace sonitag::lib {

// Compiles the functions for this environment, once; where the host refuses, or the environment
// variable SONITAG_OBJECTS_BY_PROPERTY is set and not empty, records are built property by
// property instead.
void install_record_maker(napi_env env);

// The record as an object, or nothing when this environment has no record maker; the record's
// values are taken only when it has one. Bytes go over without a copy.
std::optional<NapiResult<napi_value>> make_object(napi_env env, ApiAudioTags& tags);
std::optional<NapiResult<napi_value>> make_object(napi_env env, MetadataRecord& record);

}  // namespace sonitag::lib
