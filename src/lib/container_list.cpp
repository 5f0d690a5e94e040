/*
 * Turns the rows of the container table into one JavaScript array and puts it on the exports
 * object. Values are built from the inside out: a row's extension array is filled and frozen, then
 * set on the row's object, which is frozen in turn, and the outer array is frozen last. Host
 * failures all carry the same message, and `containers` is defined only in the final step, once
 * the whole list exists.
 */
#include "lib/container_list.h"

#include <string>

#include "containers/container_table.h"

namespace sonitag::lib {

namespace {

constexpr char kFailure[] = "Failed to register export `containers`";

// The view need not end in a null byte, so its length is passed along with its data.
NapiResult<napi_value> text_value(napi_env env, std::string_view text) {
  napi_value value = nullptr;
  SONITAG_TRY(check(napi_create_string_utf8(env, text.data(), text.size(), &value), kFailure));
  return value;
}

// Freezing is shallow: it locks the value's own properties and not what they refer to, so nested
// arrays and objects each need their own call.
NapiResult<napi_value> frozen(napi_env env, napi_value value) {
  SONITAG_TRY(check(napi_object_freeze(env, value), kFailure));
  return value;
}

NapiResult<napi_value> extensions_value(napi_env env, const ContainerRow& row) {
  napi_value array = nullptr;
  SONITAG_TRY(check(napi_create_array_with_length(env, row.extensions.count, &array), kFailure));
  uint32_t index = 0;
  for (std::string_view extension : row.extensions.list()) {
    SONITAG_ASSIGN(napi_value text, text_value(env, extension));
    SONITAG_TRY(check(napi_set_element(env, array, index++, text), kFailure));
  }
  return frozen(env, array);
}

NapiResult<napi_value> container_value(napi_env env, const ContainerRow& row) {
  napi_value object = nullptr;
  SONITAG_TRY(check(napi_create_object(env, &object), kFailure));
  SONITAG_ASSIGN(napi_value name, text_value(env, row.display_name));
  SONITAG_TRY(check(napi_set_named_property(env, object, "name", name), kFailure));
  SONITAG_ASSIGN(napi_value extensions, extensions_value(env, row));
  SONITAG_TRY(check(napi_set_named_property(env, object, "extensions", extensions), kFailure));
  // Frozen only after both properties are set, because a frozen object takes no new ones.
  return frozen(env, object);
}

}  // namespace

NapiStatus define_container_list(napi_env env, napi_value exports) {
  std::span<const ContainerRow> rows = container_rows();
  napi_value array = nullptr;
  SONITAG_TRY(check(napi_create_array_with_length(env, rows.size(), &array), kFailure));
  uint32_t index = 0;
  for (const ContainerRow& row : rows) {
    SONITAG_ASSIGN(napi_value container, container_value(env, row));
    SONITAG_TRY(check(napi_set_element(env, array, index++, container), kFailure));
  }
  SONITAG_ASSIGN(napi_value list, frozen(env, array));
  return check(napi_set_named_property(env, exports, "containers", list), kFailure);
}

}  // namespace sonitag::lib
