// Reading and writing the fields of caller records: one property at a time, with the
// " on <Record>.<field>" suffix on every error of the input direction.
#pragma once

#include <node_api.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/call_error.h"

namespace sonitag::lib {

template <class R>
struct ResultValue;
template <class T>
struct ResultValue<Expected<T, CallError>> {
  using type = T;
};
// The value type of what `Convert` gives for a JavaScript value.
template <class Convert>
using ConvertedType = typename ResultValue<std::invoke_result_t<Convert, napi_env, napi_value>>::type;

// The value of property `key`, or nothing when it is undefined (a missing property included).
// Null is a value. `object` is not checked to be an object.
NapiResult<std::optional<napi_value>> read_property(napi_env env, napi_value object, const char* key);

NapiStatus write_property(napi_env env, napi_value object, const char* key, napi_value value);

// While one is in scope on the JavaScript thread, each property key is made once and reused by
// every object written with it, which spares the host the hashing of a fresh key per property of
// a record with many objects of one shape. Keys are told apart by their address: string literals
// only. Valid within one handle scope, as the values it keeps are.
class PropertyKeys {
 public:
  PropertyKeys();
  ~PropertyKeys();
  PropertyKeys(const PropertyKeys&) = delete;
  PropertyKeys& operator=(const PropertyKeys&) = delete;

  // The key for `key`, made on first use.
  NapiResult<napi_value> get(napi_env env, const char* key);

 private:
  struct Entry {
    const char* key;
    napi_value value;
  };
  std::vector<Entry> entries_;
  PropertyKeys* outer_;
};

NapiResult<napi_value> new_object(napi_env env);

// Reads property `key` of `object` and converts it with `convert(env, value)`; an error of either
// step gets " on <record>.<key>" appended.
template <class Convert, class T = ConvertedType<Convert>>
NapiResult<std::optional<T>> read_field(napi_env env, napi_value object, const char* record, const char* key,
                                        Convert convert) {
  std::string suffix = std::string(" on ") + record + "." + key;
  auto property = read_property(env, object, key);
  if (!property.ok()) return fail(std::move(property).error().on(suffix));
  if (!property->has_value()) return std::optional<T>();
  auto converted = convert(env, **property);
  if (!converted.ok()) return fail(std::move(converted).error().on(suffix));
  return std::optional<T>(std::move(converted).value());
}

// A new array of `values`, each converted with `convert(env, value)`, in order.
template <class T, class Convert>
NapiResult<napi_value> list_to_js(napi_env env, std::vector<T> values, Convert convert) {
  napi_value array = nullptr;
  SONITAG_TRY(check(napi_create_array_with_length(env, values.size(), &array), "Failed to create napi Array"));
  for (size_t i = 0; i < values.size(); ++i) {
    SONITAG_ASSIGN(napi_value element, convert(env, std::move(values[i])));
    napi_status status = napi_set_element(env, array, static_cast<uint32_t>(i), element);
    if (status != napi_ok) {
      return host_error(status, "Failed to set element with index `" + std::to_string(i) + "`");
    }
  }
  return array;
}

}  // namespace sonitag::lib
