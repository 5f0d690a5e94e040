#include "lib/settlement.h"

#include "lib/caller_buffer.h"
#include "lib/caller_records.h"
#include "lib/error_object.h"

namespace sonitag::lib {

NapiResult<Settlement> create_settlement(napi_env env, napi_threadsafe_function_call_js settle) {
  Settlement settlement;
  SONITAG_TRY(check(napi_create_promise(env, &settlement.deferred, &settlement.promise), "Failed to create promise"));
  napi_value name = nullptr;
  SONITAG_TRY(check(napi_create_string_utf8(env, "napi_resolve_deferred", NAPI_AUTO_LENGTH, &name),
                    "Failed to create async resource name"));
  SONITAG_TRY(check(GuardedTsfn::create(env, nullptr, name, settle, settlement.channel),
                    "Failed to create threadsafe function"));
  return settlement;
}

void settle_deferred(napi_env env, napi_deferred deferred, napi_threadsafe_function channel,
                     NapiResult<napi_value> value) {
  napi_status status = napi_release_threadsafe_function(channel, napi_tsfn_release);
  if (status != napi_ok) value = host_error(status, "Failed to release threadsafe function");
  if (value.ok()) {
    status = napi_resolve_deferred(env, deferred, *value);
    if (status == napi_ok) return;
    value = host_error(status, "Resolve deferred value failed");
  }
  napi_value error = error_object(env, value.error());
  if (error == nullptr) napi_get_undefined(env, &error);
  napi_reject_deferred(env, deferred, error);
}

NapiResult<napi_value> result_to_js(napi_env env, ApiAudioTags tags) { return tags_to_js(env, std::move(tags)); }

NapiResult<napi_value> result_to_js(napi_env env, Bytes bytes) { return buffer_to_js(env, std::move(bytes)); }

NapiResult<napi_value> result_to_js(napi_env env, std::optional<PictureBytes> bytes) {
  if (bytes.has_value()) return picture_to_js(env, std::move(*bytes));
  napi_value null = nullptr;
  SONITAG_TRY(check(napi_get_null(env, &null), "Failed to convert absent value into null"));
  return null;
}

NapiResult<napi_value> undefined_to_js(napi_env env) {
  napi_value undefined = nullptr;
  SONITAG_TRY(check(napi_get_undefined(env, &undefined), "Failed to create napi undefined value"));
  return undefined;
}

}  // namespace sonitag::lib
