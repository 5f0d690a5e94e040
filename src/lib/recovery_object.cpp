/*
 * Builds a JavaScript array with one plain object per leftover, in the order given, and stops at
 * the first host call that fails.
 */
#include "lib/recovery_object.h"

#include "lib/js_values.h"

namespace sonitag::lib {

namespace {

// Takes the conversion's result unopened, so callers can nest the conversion in the call; its
// error is passed on before the object is touched.
NapiStatus set(napi_env env, napi_value object, const char* key, NapiResult<napi_value> value) {
  if (!value.ok()) return fail(std::move(value).error());
  return check(napi_set_named_property(env, object, key, *value), "Failed to set a property of the result");
}

}  // namespace

NapiResult<napi_value> leftovers_to_js(napi_env env, const std::vector<Leftover>& leftovers) {
  napi_value array = nullptr;
  SONITAG_TRY(check(napi_create_array_with_length(env, leftovers.size(), &array), "Failed to create an array"));
  for (size_t i = 0; i < leftovers.size(); ++i) {
    const Leftover& leftover = leftovers[i];
    napi_value entry = nullptr;
    SONITAG_TRY(check(napi_create_object(env, &entry), "Failed to create an object"));
    // Every action other than finished is reported as "removed", a newly added one included.
    const char* action = leftover.action == Leftover::Action::finished ? "finished" : "removed";
    SONITAG_TRY(set(env, entry, "action", string_to_js(env, action)));
    SONITAG_TRY(set(env, entry, "path", string_to_js(env, leftover.path)));
    // An empty file path leaves the property out, so JavaScript sees undefined, not "".
    if (!leftover.file_path.empty()) {
      SONITAG_TRY(set(env, entry, "file", string_to_js(env, leftover.file_path)));
    }
    SONITAG_TRY(check(napi_set_element(env, array, static_cast<uint32_t>(i), entry), "Failed to set an element"));
  }
  return array;
}

}  // namespace sonitag::lib
