// The per-environment channel through which worker threads hand back the references to caller
// Buffers, so that every reference is deleted on the JavaScript thread of the environment that
// made it; and the flag that tells a JavaScript thread from a worker thread.
#pragma once

#include <node_api.h>

#include <memory>

#include "lib/guarded_tsfn.h"

namespace sonitag::lib {

// Creates this environment's "custom_gc" thread-safe function (unreferenced, so it never holds
// the event loop open) and makes it the channel of the current thread. Failures are thrown.
void create_custom_gc(napi_env env);

// The channel of the environment whose JavaScript thread this is; null on any other thread, and
// when its creation failed.
std::shared_ptr<GuardedTsfn> current_custom_gc();

// On the JavaScript thread of `env`: unrefs and deletes `reference`, throwing a failure of either
// step with its message; the delete is tried even after a failed unref.
void delete_buffer_reference(napi_env env, napi_ref reference, const char* unref_failure, const char* delete_failure);

void mark_js_thread();
bool on_js_thread();

}  // namespace sonitag::lib
