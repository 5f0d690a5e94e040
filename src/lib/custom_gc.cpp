/*
 * Keeps a flag and a channel for each thread, and deletes the Buffer references that arrive
 * through the channel. create_custom_gc stores the channel for the thread it runs on; a share
 * taken there with current_custom_gc can go to a worker, whose send queues a reference for
 * delete_reference to handle back on the JavaScript thread. mark_js_thread must have run on that
 * thread first, or the queued references are dropped undeleted.
 */
#include "lib/custom_gc.h"

#include "lib/call_error.h"
#include "lib/error_object.h"

namespace sonitag::lib {

namespace {

thread_local bool js_thread = false;
thread_local std::shared_ptr<GuardedTsfn> custom_gc_channel;

// Only a placeholder for the thread-safe function: delete_reference is its call_js and ignores the
// function it is handed.
napi_value do_nothing(napi_env, napi_callback_info) { return nullptr; }

// Runs on the JavaScript thread of the environment; `data` is the reference to delete. A null
// environment means the function is being torn down with the environment: nothing can be done.
void delete_reference(napi_env env, napi_value, void*, void* data) {
  if (env == nullptr || data == nullptr || !js_thread) return;
  delete_buffer_reference(env, static_cast<napi_ref>(data), "Failed to unref Buffer reference in Custom GC",
                          "Failed to delete Buffer reference in Custom GC");
}

}  // namespace

void create_custom_gc(napi_env env) {
  napi_value function = nullptr;
  napi_status status = napi_create_function(env, "custom_gc", 9, do_nothing, nullptr, &function);
  if (status != napi_ok) {
    throw_error(env, CallError{status, "Create Custom GC Function in napi_register_module_v1 failed", nullptr});
  }
  napi_value name = nullptr;
  status = napi_create_string_utf8(env, "CustomGC", 8, &name);
  if (status != napi_ok) {
    throw_error(env, CallError{status, "Create async resource string in napi_register_module_v1", nullptr});
  }
  std::shared_ptr<GuardedTsfn> channel;
  status = GuardedTsfn::create(env, function, name, delete_reference, channel);
  if (status != napi_ok) {
    throw_error(env, CallError{status, "Create Custom GC ThreadsafeFunction in napi_register_module_v1 failed", nullptr});
    // No channel was handed out, so going on would dereference null; current_custom_gc keeps
    // returning what it did before.
    return;
  }
  // A new thread-safe function is referenced and would keep the process alive. A failure here is
  // thrown, yet the channel is still stored and usable.
  status = napi_unref_threadsafe_function(env, channel->handle());
  if (status != napi_ok) {
    throw_error(env, CallError{status, "Unref Custom GC ThreadsafeFunction in napi_register_module_v1 failed", nullptr});
  }
  custom_gc_channel = std::move(channel);
}

// The reference is deleted whatever count the unref leaves. If both steps fail, the caller sees
// the unref failure, since throw_error keeps an exception that is already pending.
void delete_buffer_reference(napi_env env, napi_ref reference, const char* unref_failure, const char* delete_failure) {
  uint32_t count = 0;
  napi_status status = napi_reference_unref(env, reference, &count);
  if (status != napi_ok) throw_error(env, CallError{status, unref_failure, nullptr});
  status = napi_delete_reference(env, reference);
  if (status != napi_ok) throw_error(env, CallError{status, delete_failure, nullptr});
}

std::shared_ptr<GuardedTsfn> current_custom_gc() { return custom_gc_channel; }

void mark_js_thread() { js_thread = true; }
bool on_js_thread() { return js_thread; }

}  // namespace sonitag::lib
