// The Promise of one call and the channel that settles it from a worker thread.
#pragma once

#include <node_api.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "containers/bytes.h"
#include "lib/call_error.h"
#include "lib/completion_channel.h"
#include "lib/internal_fault.h"
#include "util/api_record.h"
#include "util/metadata_record.h"
#include "util/operations.h"
#include "util/recover_operation.h"

namespace sonitag::lib {

// What a call's operation task sends back: the outcome, or the text of a fault that stopped it.
template <class T>
struct PendingCall final : Completion {
  napi_deferred deferred = nullptr;
  std::optional<OpResult<T>> outcome;
  const char* fault = nullptr;
  void settle(napi_env env) noexcept override;
};

struct Settlement {
  napi_value promise = nullptr;
  napi_deferred deferred = nullptr;
  std::shared_ptr<CompletionChannel> channel;
};

// A Promise, and the environment's channel counting one more call in flight.
NapiResult<Settlement> create_settlement(napi_env env);

// On the JavaScript thread, once per call: resolves the Promise with `value`, or rejects it with
// the error.
void settle_deferred(napi_env env, napi_deferred deferred, NapiResult<napi_value> value);

// A successful outcome as a JavaScript value, by the operation's result kind.
NapiResult<napi_value> result_to_js(napi_env env, ApiAudioTags tags);
NapiResult<napi_value> result_to_js(napi_env env, MetadataRecord record);
NapiResult<napi_value> result_to_js(napi_env env, std::vector<Recovered> done);
NapiResult<napi_value> result_to_js(napi_env env, Bytes bytes);
NapiResult<napi_value> result_to_js(napi_env env, std::optional<PictureBytes> bytes);
NapiResult<napi_value> undefined_to_js(napi_env env);

// The rejection of an operation that failed: its message, reason and the system's refusal.
CallError operation_error(OpFailure failure);

template <class T>
NapiResult<napi_value> outcome_to_js(napi_env env, PendingCall<T>& call) {
  if (call.fault != nullptr) return fail(operation_error(OpFailure(call.fault, FailureReason::INTERNAL)));
  OpResult<T>& outcome = *call.outcome;
  if (!outcome.ok()) return fail(operation_error(std::move(outcome).error()));
  if constexpr (std::is_void_v<T>) {
    return undefined_to_js(env);
  } else {
    return result_to_js(env, std::move(outcome).value());
  }
}

template <class T>
void PendingCall<T>::settle(napi_env env) noexcept {
  NapiResult<napi_value> value = host_error(napi_generic_failure, kPanicText);
  try {
    value = outcome_to_js(env, *this);
  } catch (...) {
    // Nothing may unwind into the host; the Promise is rejected with the panic text instead.
  }
  settle_deferred(env, deferred, std::move(value));
}

}  // namespace sonitag::lib
