/*
 * Builds a JavaScript Error from a CallError and throws it. throw_error builds one only when no
 * exception is pending; error_object makes the base error, then adds the cause and the details.
 * Only a failure to make the base error gives null: an extra property that cannot be added is left
 * out, so the main message still gets through.
 */
#include "lib/error_object.h"

#include "lib/status_names.h"

namespace sonitag::lib {

namespace {

void set_string(napi_env env, napi_value object, const char* key, const char* text, size_t length) {
  napi_value value = nullptr;
  if (napi_create_string_utf8(env, text, length, &value) == napi_ok) napi_set_named_property(env, object, key, value);
}

// As Node's own file errors: `errno` the negative error number, `syscall`, `path`; and `reason`.
void add_details(napi_env env, napi_value object, const FailureDetails& details) {
  if (details.reason) set_string(env, object, "reason", details.reason, NAPI_AUTO_LENGTH);
  // `reason` stands without a system error, but `syscall` and `path` are added only beside an
  // `errno`. An os_error of 2 becomes an `errno` of -2.
  if (details.os_error == 0) return;
  napi_value number = nullptr;
  if (napi_create_int32(env, -details.os_error, &number) == napi_ok) napi_set_named_property(env, object, "errno", number);
  if (details.syscall) set_string(env, object, "syscall", details.syscall, NAPI_AUTO_LENGTH);
  if (!details.path.empty()) set_string(env, object, "path", details.path.data(), details.path.size());
}

}  // namespace

napi_value error_object(napi_env env, const CallError& error) {
  const char* code_text = status_name(error.status);
  napi_value code = nullptr;
  napi_value message = nullptr;
  napi_value result = nullptr;
  if (napi_create_string_utf8(env, code_text, NAPI_AUTO_LENGTH, &code) != napi_ok ||
      napi_create_string_utf8(env, error.message.data(), error.message.size(), &message) != napi_ok ||
      napi_create_error(env, code, message, &result) != napi_ok) {
    return nullptr;
  }
  // Recursion gives the cause its own code, details and cause in turn, ending at an error that has
  // none. A cause that cannot be built is skipped and the outer error kept.
  if (error.cause) {
    napi_value cause = error_object(env, *error.cause);
    if (cause != nullptr) napi_set_named_property(env, result, "cause", cause);
  }
  if (error.details) add_details(env, result, *error.details);
  return result;
}

void throw_error(napi_env env, const CallError& error) {
  // The status itself says that an exception is waiting in the environment, so it is left to reach
  // the caller.
  if (error.status == napi_pending_exception) return;
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value exception = nullptr;
    // Reading the exception also clears it, so it has to be thrown again or it would be lost.
    if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) napi_throw(env, exception);
    return;
  }
  napi_value object = error_object(env, error);
  if (object != nullptr) napi_throw(env, object);
}

}  // namespace sonitag::lib
