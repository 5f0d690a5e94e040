/*
 * Moves single properties between C++ and JavaScript objects through Node-API, turning a refused
 * host call into an error that names the key. Reads and writes both get their key from
 * property_key, which asks the innermost PropertyKeys of the thread or, with none in scope, makes
 * a fresh string. Those scopes form a stack linked through outer_, so they must end in the reverse
 * order of their making.
 */
#include "lib/record_fields.h"

namespace sonitag::lib {

namespace {

// "<text> `<key>`", built only when a step has failed.
std::string naming(const char* text, const char* key) { return std::string(text) + " `" + key + "`"; }

thread_local PropertyKeys* active_keys = nullptr;

NapiResult<napi_value> new_property_key(napi_env env, const char* key) {
  napi_value result = nullptr;
  napi_status status = napi_create_string_utf8(env, key, NAPI_AUTO_LENGTH, &result);
  if (status != napi_ok) return host_error(status, naming("Failed to create property key with", key));
  return result;
}

NapiResult<napi_value> property_key(napi_env env, const char* key) {
  if (active_keys != nullptr) return active_keys->get(env, key);
  return new_property_key(env, key);
}

}  // namespace

PropertyKeys::PropertyKeys() : outer_(active_keys) { active_keys = this; }

PropertyKeys::~PropertyKeys() { active_keys = outer_; }

// Compares pointers, not characters: the same text at a second address just gets a second entry,
// but a buffer refilled with other text would be given the old key.
NapiResult<napi_value> PropertyKeys::get(napi_env env, const char* key) {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return entry.value;
  }
  SONITAG_ASSIGN(napi_value value, new_property_key(env, key));
  // Reached only once the key exists, so a failed creation is not remembered and the next call
  // tries again.
  entries_.push_back(Entry{key, value});
  return value;
}

NapiResult<std::optional<napi_value>> read_property(napi_env env, napi_value object, const char* key) {
  SONITAG_ASSIGN(napi_value key_value, property_key(env, key));
  napi_value value = nullptr;
  napi_status status = napi_get_property(env, object, key_value, &value);
  if (status != napi_ok) return host_error(status, naming("Failed to get property with field", key));
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, value, &type), ""));
  if (type == napi_undefined) return std::optional<napi_value>();
  return std::optional<napi_value>(value);
}

NapiStatus write_property(napi_env env, napi_value object, const char* key, napi_value value) {
  SONITAG_ASSIGN(napi_value key_value, property_key(env, key));
  napi_status status = napi_set_property(env, object, key_value, value);
  if (status != napi_ok) return host_error(status, naming("Failed to set property with field", key));
  return {};
}

NapiResult<napi_value> new_object(napi_env env) {
  napi_value result = nullptr;
  SONITAG_TRY(check(napi_create_object(env, &result), "Failed to create napi Object"));
  return result;
}

}  // namespace sonitag::lib
