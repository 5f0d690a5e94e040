// Turning a call error into the JavaScript Error that a caller sees, and throwing one.
#pragma once

#include <node_api.h>

#include "lib/call_error.h"

namespace sonitag::lib {

// An Error whose `message` is the error's message and whose `code` is its status name, with a
// `cause` property only when the error has a cause. Null when the host cannot build it.
napi_value error_object(napi_env env, const CallError& error);

// Throws `error` into the environment. An exception that is already pending wins: it is thrown
// again and `error` is dropped; a PendingException status throws nothing at all.
void throw_error(napi_env env, const CallError& error);

}  // namespace sonitag::lib
