// The error a failed step of a call hands to JavaScript: a Node-API status, a message and an
// optional cause. Thrown by the call before its Promise exists, or rejects the Promise after.
#pragma once

#include <node_api.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "containers/result.h"

namespace sonitag::lib {

// What a failed operation tells a program beside its message: why (a name of one table), and
// where the operating system refused, its error number, the call and the path.
struct FailureDetails {
  const char* reason = nullptr;
  int os_error = 0;
  const char* syscall = nullptr;
  std::string path;
};

struct CallError {
  napi_status status = napi_generic_failure;
  std::string message;
  std::unique_ptr<CallError> cause;
  std::optional<FailureDetails> details = std::nullopt;  // for an operation's rejection

  // The same error with " on <Record>.<field>" (or any other suffix) appended to its message.
  CallError on(std::string_view suffix) && {
    message += suffix;
    return std::move(*this);
  }
};

template <class T>
using NapiResult = Expected<T, CallError>;
using NapiStatus = Expected<void, CallError>;

inline Failure<CallError> host_error(napi_status status, std::string message) {
  return fail(CallError{status, std::move(message), nullptr});
}

// A failed result with `suffix` appended to its error's message; a success passes unchanged.
template <class T>
Expected<T, CallError> on_field(Expected<T, CallError>&& result, std::string_view suffix) {
  if (result.ok()) return std::move(result);
  return fail(std::move(result).error().on(suffix));
}

// Ok, or the host's status with `message`.
inline NapiStatus check(napi_status status, std::string_view message) {
  if (status == napi_ok) return {};
  return host_error(status, std::string(message));
}

}  // namespace sonitag::lib
