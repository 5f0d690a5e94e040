// The caller records ApiAudioTags, ApiPosition and ApiImage, between JavaScript objects and their
// internal form.
#pragma once

#include <node_api.h>

#include <optional>
#include <string>

#include "lib/call_error.h"
#include "lib/caller_buffer.h"
#include "util/api_record.h"

namespace sonitag::lib {

// An ApiImage as it arrives: its `data` still a view of the caller's Buffer.
struct CallerImage {
  BufferView data;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
};

// An ApiAudioTags record as it arrives: every field but the image converted.
struct CallerTags {
  ApiAudioTags fields;  // `image` stays absent here
  std::optional<CallerImage> image;

  // On the worker, when the operation starts: the record with the image's bytes copied in.
  ApiAudioTags take();
};

// Fields in record order; the first error ends the conversion and gives up what was converted.
NapiResult<CallerTags> tags_from_js(napi_env env, napi_value value);

// A new object with the present fields in record order; image bytes go over without a copy.
NapiResult<napi_value> tags_to_js(napi_env env, ApiAudioTags tags);

}  // namespace sonitag::lib
