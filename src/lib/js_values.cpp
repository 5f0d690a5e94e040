#include "lib/js_values.h"

#include <array>
#include <utility>

namespace sonitag::lib {

namespace {

struct TypeNameRow {
  napi_valuetype type;
  const char* name;
};

constexpr std::array<TypeNameRow, 9> kTypeNames = {{
    {napi_undefined, "Undefined"},
    {napi_null, "Null"},
    {napi_boolean, "Boolean"},
    {napi_number, "Number"},
    {napi_string, "String"},
    {napi_symbol, "Symbol"},
    {napi_object, "Object"},
    {napi_function, "Function"},
    {napi_external, "External"},
}};

// Fills `out` with the UTF-8 bytes of a string value: the length first, then the bytes.
napi_status read_utf8(napi_env env, napi_value value, std::string& out) {
  size_t length = 0;
  napi_status status = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (status != napi_ok) return status;
  std::string text(length + 1, '\0');
  size_t written = 0;
  status = napi_get_value_string_utf8(env, value, text.data(), text.size(), &written);
  if (status != napi_ok) return status;
  text.resize(written);
  out = std::move(text);
  return napi_ok;
}

// What JSON.stringify gives for `value`; empty when it throws or gives no string.
std::string json_text(napi_env env, napi_value value) {
  napi_value global = nullptr;
  napi_value json = nullptr;
  napi_value stringify = nullptr;
  napi_value text = nullptr;
  std::string out;
  if (napi_get_global(env, &global) == napi_ok && napi_get_named_property(env, global, "JSON", &json) == napi_ok &&
      napi_get_named_property(env, json, "stringify", &stringify) == napi_ok &&
      napi_call_function(env, json, stringify, 1, &value, &text) == napi_ok) {
    read_utf8(env, text, out);
  }
  return out;
}

std::string coerced_text(napi_env env, napi_value value) {
  napi_value text = nullptr;
  std::string out;
  if (napi_coerce_to_string(env, value, &text) == napi_ok) read_utf8(env, text, out);
  return out;
}

std::string function_name(napi_env env, napi_value function) {
  napi_value name = nullptr;
  std::string out;
  if (napi_get_named_property(env, function, "name", &name) == napi_ok) read_utf8(env, name, out);
  return out.empty() ? "anonymous" : out;
}

std::string describe(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, value, &type) != napi_ok) return "Unknown";
  switch (type) {
    case napi_boolean:
    case napi_number:
      return std::string(type_name(env, value)) + " " + coerced_text(env, value) + " ";
    case napi_object:
      return "Object " + json_text(env, value);
    case napi_function:
      return "function " + function_name(env, value) + "(..) ";
    default:
      return type_name(env, value);
  }
}

}  // namespace

const char* type_name(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, value, &type) != napi_ok) return "Unknown";
  for (const TypeNameRow& row : kTypeNames) {
    if (row.type == type) return row.name;
  }
  return "Unknown";
}

NapiResult<std::string> string_from_js(napi_env env, napi_value value) {
  std::string text;
  napi_status status = read_utf8(env, value, text);
  if (status == napi_ok) return text;
  return host_error(status, "Failed to convert JavaScript value into a string: " + describe(env, value));
}

NapiResult<uint32_t> uint32_from_js(napi_env env, napi_value value) {
  uint32_t number = 0;
  napi_status status = napi_get_value_uint32(env, value, &number);
  if (status == napi_ok) return number;
  return host_error(status,
                    std::string("Failed to convert JavaScript value into an unsigned 32-bit integer: ") +
                        type_name(env, value));
}

NapiResult<napi_value> string_to_js(napi_env env, const std::string& text) {
  napi_value result = nullptr;
  SONITAG_TRY(check(napi_create_string_utf8(env, text.data(), text.size(), &result),
                    "Failed to convert text into a JavaScript string"));
  return result;
}

NapiResult<napi_value> uint32_to_js(napi_env env, uint32_t number) {
  napi_value result = nullptr;
  SONITAG_TRY(check(napi_create_uint32(env, number, &result), "Failed to convert integer into a JavaScript value"));
  return result;
}

NapiResult<napi_value> double_to_js(napi_env env, double number) {
  napi_value result = nullptr;
  SONITAG_TRY(check(napi_create_double(env, number, &result), "Failed to convert number into a JavaScript value"));
  return result;
}

NapiResult<napi_value> bool_to_js(napi_env env, bool value) {
  napi_value result = nullptr;
  SONITAG_TRY(check(napi_get_boolean(env, value, &result), "Failed to convert boolean into a JavaScript value"));
  return result;
}

}  // namespace sonitag::lib
