// The frame every exported function goes through: arguments converted on the JavaScript thread,
// the operation run as a task on the worker pool, its outcome settled back on the JavaScript
// thread. Argument errors are thrown before any Promise exists.
#pragma once

#include <node_api.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lib/call_error.h"
#include "lib/caller_buffer.h"
#include "lib/caller_records.h"
#include "lib/change_records.h"
#include "lib/error_object.h"
#include "lib/internal_fault.h"
#include "lib/js_values.h"
#include "lib/settlement.h"
#include "lib/worker_pool.h"

namespace sonitag::lib {

// Argument kinds: how an argument is held from its conversion until the operation starts, and
// what the operation receives.
struct PathArgument {
  using Held = std::string;
  static NapiResult<Held> from_js(napi_env env, napi_value value) { return string_from_js(env, value); }
  static const std::string& take(Held& held) { return held; }
};

struct BufferArgument {
  using Held = Bytes;
  static NapiResult<Held> from_js(napi_env env, napi_value value) { return buffer_copy_from_js(env, value); }
  static Bytes take(Held& held) { return std::move(held); }
};

struct TagsArgument {
  using Held = ApiAudioTags;
  static NapiResult<Held> from_js(napi_env env, napi_value value) { return tags_from_js(env, value); }
  static ApiAudioTags take(Held& held) { return std::move(held); }
};

struct MetadataOptionsArgument {
  using Held = MetadataOptions;
  static NapiResult<Held> from_js(napi_env env, napi_value value) { return metadata_options_from_js(env, value); }
  static const MetadataOptions& take(Held& held) { return held; }
};

struct ChangesArgument {
  using Held = MetadataChanges;
  static NapiResult<Held> from_js(napi_env env, napi_value value) { return changes_from_js(env, value); }
  static const MetadataChanges& take(Held& held) { return held; }
};

struct WriteOptionsArgument {
  using Held = WriteOptions;
  static NapiResult<Held> from_js(napi_env env, napi_value value) { return write_options_from_js(env, value); }
  static const WriteOptions& take(Held& held) { return held; }
};

template <class R>
struct OutcomeValue;
template <class T>
struct OutcomeValue<OpResult<T>> {
  using type = T;
};

// The operation task of one call. Whatever escapes the operation is caught here and becomes the
// call's rejection, so a fault never takes a worker thread or the process down.
template <auto Operation, class T, class... Kinds>
class CallTask final : public Task {
 public:
  CallTask(std::tuple<typename Kinds::Held...> arguments, std::unique_ptr<PendingCall<T>> call,
           std::shared_ptr<CompletionChannel> channel)
      : arguments_(std::move(arguments)), call_(std::move(call)), channel_(std::move(channel)) {}

  void run() noexcept override {
    try {
      call_->outcome = std::apply([](auto&... held) { return Operation(Kinds::take(held)...); }, arguments_);
      if constexpr (!std::is_void_v<T>) {
        if (call_->outcome->ok()) hold_pictures_alone(call_->outcome->value());
      }
    } catch (const InternalFault& fault) {
      call_->fault = fault.what();
    } catch (...) {
      call_->fault = kPanicText;
    }
    // Refused only when the environment is gone: the outcome then stays with the channel.
    channel_->send(call_.release());
  }

 private:
  std::tuple<typename Kinds::Held...> arguments_;
  std::unique_ptr<PendingCall<T>> call_;
  std::shared_ptr<CompletionChannel> channel_;
};

template <class Kind>
bool convert_argument(napi_env env, napi_value value, typename Kind::Held& held, std::optional<CallError>& error) {
  auto converted = Kind::from_js(env, value);
  if (!converted.ok()) {
    error.emplace(std::move(converted).error());
    return false;
  }
  held = std::move(converted).value();
  return true;
}

// Converts the arguments in order; the first failure ends the conversion.
template <class... Kinds, size_t... I>
NapiResult<std::tuple<typename Kinds::Held...>> convert_arguments(napi_env env, const napi_value* argv,
                                                                  std::index_sequence<I...>) {
  std::tuple<typename Kinds::Held...> held;
  std::optional<CallError> error;
  // The fold stops at the first failure; what was converted is given up with `held`.
  if (!(convert_argument<Kinds>(env, argv[I], std::get<I>(held), error) && ...)) return fail(std::move(*error));
  return held;
}

template <auto Operation, class... Kinds>
NapiResult<napi_value> start_call(napi_env env, napi_callback_info info) {
  using T = typename OutcomeValue<decltype(Operation(Kinds::take(std::declval<typename Kinds::Held&>())...))>::type;
  constexpr size_t kArity = sizeof...(Kinds);
  // Asking for exactly kArity: extra arguments are ignored, missing ones arrive as undefined.
  size_t argc = kArity;
  std::array<napi_value, kArity> argv{};
  SONITAG_TRY(check(napi_get_cb_info(env, info, &argc, argv.data(), nullptr, nullptr),
                    "Failed to initialize napi function call."));
  SONITAG_ASSIGN(auto arguments, convert_arguments<Kinds...>(env, argv.data(), std::index_sequence_for<Kinds...>()));
  SONITAG_ASSIGN(Settlement settlement, create_settlement(env));
  auto call = std::make_unique<PendingCall<T>>();
  call->deferred = settlement.deferred;
  start_task(std::make_unique<CallTask<Operation, T, Kinds...>>(std::move(arguments), std::move(call),
                                                                 std::move(settlement.channel)));
  return settlement.promise;
}

// The native callback of an exported function: returns the Promise, or throws and returns
// nothing.
template <auto Operation, class... Kinds>
napi_value call_entry(napi_env env, napi_callback_info info) {
  try {
    auto promise = start_call<Operation, Kinds...>(env, info);
    if (promise.ok()) return *promise;
    throw_error(env, promise.error());
  } catch (...) {
    // Nothing may unwind into the host; running out of memory here is thrown as an Error.
    throw_error(env, CallError{napi_generic_failure, kPanicText, nullptr});
  }
  return nullptr;
}

}  // namespace sonitag::lib
