/*
 * Ties an operation to a JavaScript promise. create_settlement makes the promise with its deferred
 * and begins on the environment's completion channel; settle_deferred later resolves or rejects
 * that deferred, which Node-API allows once only. In between, the result_to_js overloads turn each
 * kind of result into a JavaScript value, and operation_error turns a failed operation into the
 * error to reject with.
 */
#include "lib/settlement.h"

#include "lib/caller_buffer.h"
#include "lib/caller_records.h"
#include "lib/error_object.h"

namespace sonitag::lib {

NapiResult<Settlement> create_settlement(napi_env env) {
  Settlement settlement;
  SONITAG_ASSIGN(settlement.channel, CompletionChannel::of(env));
  SONITAG_TRY(check(napi_create_promise(env, &settlement.deferred, &settlement.promise), "Failed to create promise"));
  // Last, so that a failure to get the channel or make the promise returns with nothing begun.
  SONITAG_TRY(settlement.channel->begin(env));
  return settlement;
}

void settle_deferred(napi_env env, napi_deferred deferred, NapiResult<napi_value> value) {
  if (value.ok()) {
    napi_status status = napi_resolve_deferred(env, deferred, *value);
    if (status == napi_ok) return;
    // A refused resolve falls through to the rejection below, so the promise is not left pending
    // on that account.
    value = host_error(status, "Resolve deferred value failed");
  }
  napi_value error = error_object(env, value.error());
  // With no error object to be had, the promise is rejected with undefined.
  if (error == nullptr) napi_get_undefined(env, &error);
  napi_reject_deferred(env, deferred, error);
}

CallError operation_error(OpFailure failure) {
  CallError error{napi_generic_failure, std::move(failure.message), nullptr, std::nullopt};
  error.details = FailureDetails{reason_name(failure.reason), failure.os_error, failure.syscall, std::move(failure.path)};
  return error;
}

NapiResult<napi_value> result_to_js(napi_env env, ApiAudioTags tags) { return tags_to_js(env, std::move(tags)); }

NapiResult<napi_value> result_to_js(napi_env env, MetadataRecord record) {
  return metadata_to_js(env, std::move(record));
}

NapiResult<napi_value> result_to_js(napi_env env, std::vector<Recovered> done) {
  return recovered_to_js(env, std::move(done));
}

NapiResult<napi_value> result_to_js(napi_env env, Bytes bytes) { return buffer_to_js(env, std::move(bytes)); }

NapiResult<napi_value> result_to_js(napi_env env, std::optional<PictureBytes> bytes) {
  // Only an absent picture becomes null; one that is present but has no bytes still goes through
  // picture_to_js.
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
