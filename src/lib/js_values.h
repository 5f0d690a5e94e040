// Strings, numbers and booleans across the boundary, and the description of a JavaScript value
// that the conversion errors carry.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <string>

#include "lib/call_error.h"

namespace sonitag::lib {

// "Undefined", "Null", "Boolean", "Number", "String", "Symbol", "Object", "Function", "External",
// or "Unknown" for any other type.
const char* type_name(napi_env env, napi_value value);

// A JavaScript string as UTF-8 text. Any other value fails with the host's status and a message
// that describes the value.
NapiResult<std::string> string_from_js(napi_env env, napi_value value);
NapiResult<uint32_t> uint32_from_js(napi_env env, napi_value value);
// A whole number from 0 to 255.
NapiResult<uint8_t> uint8_from_js(napi_env env, napi_value value);
NapiResult<bool> bool_from_js(napi_env env, napi_value value);
// The value itself when it is an object (null is none), else the failure that describes it.
NapiResult<napi_value> object_from_js(napi_env env, napi_value value);

// The description of a value that the conversion errors end with: its type and, for a number,
// a boolean, an object or a function, what it is, cut after 120 bytes.
std::string describe(napi_env env, napi_value value);

NapiResult<napi_value> string_to_js(napi_env env, const std::string& text);
NapiResult<napi_value> uint32_to_js(napi_env env, uint32_t number);
NapiResult<napi_value> double_to_js(napi_env env, double number);
NapiResult<napi_value> bool_to_js(napi_env env, bool value);

}  // namespace sonitag::lib
