#include "lib/js_values.h"

#include <array>
#include <cmath>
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

// Descriptions are cut to this many bytes and an ellipsis, so that a message stays readable.
constexpr size_t kDescriptionLimit = 120;
// More elements than a cut description can show.
constexpr size_t kDescribedElements = kDescriptionLimit / 2;

std::string cut(std::string text) {
  if (text.size() <= kDescriptionLimit) return text;
  size_t end = kDescriptionLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
  text.resize(end);
  return text + "...";
}

// The first elements of a Buffer or typed array, by its own subarray method so that a Buffer stays
// a Buffer (whose JSON text differs); null when that fails.
napi_value typed_array_head(napi_env env, napi_value value) {
  napi_value subarray = nullptr;
  napi_value range[2] = {nullptr, nullptr};
  napi_value head = nullptr;
  if (napi_get_named_property(env, value, "subarray", &subarray) != napi_ok ||
      napi_create_uint32(env, 0, &range[0]) != napi_ok ||
      napi_create_uint32(env, kDescribedElements, &range[1]) != napi_ok ||
      napi_call_function(env, value, subarray, 2, range, &head) != napi_ok) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
    return nullptr;
  }
  return head;
}

// What JSON.stringify gives for an object; for a Buffer or typed array, for its first elements
// only: stringifying all of a large one costs seconds and gigabytes for a text that is cut anyway.
std::string object_text(napi_env env, napi_value value) {
  bool is_typed_array = false;
  if (napi_is_typedarray(env, value, &is_typed_array) == napi_ok && is_typed_array) {
    napi_value head = typed_array_head(env, value);
    return head ? json_text(env, head) : std::string();
  }
  return json_text(env, value);
}

std::string full_description(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, value, &type) != napi_ok) return "Unknown";
  switch (type) {
    case napi_boolean:
    case napi_number:
      return std::string(type_name(env, value)) + " " + coerced_text(env, value) + " ";
    case napi_object:
      return "Object " + object_text(env, value);
    case napi_function:
      return "function " + function_name(env, value) + "(..) ";
    default:
      return type_name(env, value);
  }
}

// True for a number that is an integer from 0 to 2^32 - 1: what napi_get_value_uint32 would
// otherwise wrap (-1), truncate (1.5) or turn into 0 (NaN, Infinity) without a word.
bool is_uint32_value(napi_env env, napi_value value) {
  double number = 0;
  return napi_get_value_double(env, value, &number) == napi_ok && number >= 0 && number <= 4294967295.0 &&
         std::floor(number) == number;
}

}  // namespace

std::string describe(napi_env env, napi_value value) { return cut(full_description(env, value)); }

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
  const std::string message = "Failed to convert JavaScript value into an unsigned 32-bit integer: ";
  uint32_t number = 0;
  napi_status status = napi_get_value_uint32(env, value, &number);
  if (status != napi_ok) return host_error(status, message + type_name(env, value));
  if (!is_uint32_value(env, value)) {
    return host_error(napi_number_expected, message + type_name(env, value) + " " + coerced_text(env, value));
  }
  return number;
}

NapiResult<uint8_t> uint8_from_js(napi_env env, napi_value value) {
  SONITAG_ASSIGN(uint32_t number, uint32_from_js(env, value));
  if (number > 255) {
    return host_error(napi_number_expected,
                      "Failed to convert JavaScript value into an unsigned 8-bit integer: Number " + std::to_string(number));
  }
  return static_cast<uint8_t>(number);
}

NapiResult<bool> bool_from_js(napi_env env, napi_value value) {
  bool flag = false;
  napi_status status = napi_get_value_bool(env, value, &flag);
  if (status != napi_ok) {
    return host_error(status, "Failed to convert JavaScript value into a boolean: " + describe(env, value));
  }
  return flag;
}

NapiResult<napi_value> object_from_js(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, value, &type), "Failed to convert JavaScript value into an object"));
  if (type == napi_object) return value;
  return host_error(napi_object_expected, "Failed to convert JavaScript value into an object: " + describe(env, value));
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
