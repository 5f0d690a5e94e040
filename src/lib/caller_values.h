// A caller's values in their internal form, by the shapes of util/field_table.h: texts, lists of
// texts, numbers, flags, Buffers and the records of the field table. Each error of a record's field
// has " on <Record>.<field>" appended.
#pragma once

#include <node_api.h>

#include <functional>
#include <string_view>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/call_error.h"
#include "lib/caller_buffer.h"
#include "lib/js_values.h"
#include "lib/record_fields.h"
#include "util/field_table.h"

namespace sonitag::lib {

NapiResult<std::vector<std::string>> string_list_from_js(napi_env env, napi_value value);

// The elements of an array, each converted with `convert(env, element)`.
template <class Convert, class T = ConvertedType<Convert>>
NapiResult<std::vector<T>> list_from_js(napi_env env, napi_value value, Convert convert) {
  bool is_array = false;
  SONITAG_TRY(check(napi_is_array(env, value, &is_array), "Failed to check given napi value is array"));
  if (!is_array) return host_error(napi_invalid_arg, "Given napi value is not an array");
  uint32_t length = 0;
  SONITAG_TRY(check(napi_get_array_length(env, value, &length), "Failed to get Array length"));
  std::vector<T> out;
  for (uint32_t i = 0; i < length; ++i) {
    napi_value element = nullptr;
    napi_status status = napi_get_element(env, value, i, &element);
    if (status != napi_ok) return host_error(status, "Failed to get element with index `" + std::to_string(i) + "`");
    SONITAG_ASSIGN(T converted, convert(env, element));
    out.push_back(std::move(converted));
  }
  return out;
}

// The names of an object's own enumerable properties.
NapiResult<std::vector<std::string>> property_names(napi_env env, napi_value object);

// Fails for a property whose name is not one of `known`.
template <class Known>
NapiStatus check_names(napi_env env, napi_value object, const Known& known) {
  SONITAG_ASSIGN(std::vector<std::string> names, property_names(env, object));
  for (const std::string& name : names) {
    bool found = false;
    for (std::string_view candidate : known) found = found || candidate == name;
    if (!found) return host_error(napi_invalid_arg, "Unknown field `" + name + "`");
  }
  return {};
}

// The property names of a record's rows, those of the records it merges included.
template <class Record>
void add_field_names(std::vector<std::string_view>& names) {
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    if constexpr (Row::presence == Presence::merged) {
      add_field_names<PropertyValue<FieldValue<Record, decltype(row.where)>>>(names);
    } else {
      names.push_back(row.key);
    }
  });
}

template <class Record>
std::vector<std::string_view> field_names() {
  std::vector<std::string_view> names;
  add_field_names<Record>(names);
  return names;
}

template <class Record>
NapiResult<Record> record_from_js(napi_env env, napi_value object);

// The converter of a caller's value into `T`.
template <class T>
auto from_js() {
  if constexpr (std::is_same_v<T, std::string>) return string_from_js;
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return string_list_from_js;
  else if constexpr (std::is_same_v<T, uint32_t>) return uint32_from_js;
  else if constexpr (std::is_same_v<T, uint8_t>) return uint8_from_js;
  else if constexpr (std::is_same_v<T, bool>) return bool_from_js;
  else if constexpr (std::is_same_v<T, PictureBytes>) return buffer_copy_from_js;
  else if constexpr (DescribedRecord<T>) return record_from_js<T>;
  else if constexpr (RecordList<T>) {
    return [](napi_env env, napi_value value) { return list_from_js(env, value, record_from_js<typename ElementOf<T>::type>); };
  } else static_assert(sizeof(T) == 0, "a caller's record holds no such value");
}

// The fields of a record in row order; the first error ends the conversion and gives up what was
// converted.
template <class Record>
NapiResult<Record> record_from_js(napi_env env, napi_value object) {
  Record record{};
  NapiStatus status;
  for_each_field<Record>([&](const auto& row) {
    if (!status.ok()) return;
    using Row = std::remove_cvref_t<decltype(row)>;
    using Value = PropertyValue<FieldValue<Record, decltype(row.where)>>;
    static_assert(held_optional(Row::presence) || Row::presence == Presence::always);
    if constexpr (Row::presence == Presence::read_only) return;
    auto read = read_field(env, object, RecordFields<Record>::name, row.key, from_js<Value>());
    if (!read.ok()) {
      status = fail(std::move(read).error());
    } else if (read->has_value()) {
      std::invoke(row.where, record) = Value(std::move(**read));
    } else if (Row::presence == Presence::always || Row::presence == Presence::required) {
      status = host_error(napi_invalid_arg, std::string("Missing field `") + row.key + "`");
    }
  });
  if (!status.ok()) return fail(std::move(status).error());
  return record;
}

}  // namespace sonitag::lib
