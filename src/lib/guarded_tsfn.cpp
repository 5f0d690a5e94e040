/*
 * Pairs a host thread-safe function with a lock and a closed flag, so that sending and teardown
 * cannot overlap. create gives the host one share of the guard, finalize closes the guard and
 * drops that share, and send refuses from then on.
 */
#include "lib/guarded_tsfn.h"

namespace sonitag::lib {

napi_status GuardedTsfn::create(napi_env env, napi_value fn, napi_value resource_name,
                                napi_threadsafe_function_call_js call_js, void* context,
                                std::shared_ptr<GuardedTsfn>& out) {
  auto guard = std::make_shared<GuardedTsfn>();
  // The finalizer's own share keeps the guard alive until the host is done with the function.
  auto* finalizer_share = new std::shared_ptr<GuardedTsfn>(guard);
  napi_status status = napi_create_threadsafe_function(env, fn, nullptr, resource_name, 0, 1, finalizer_share,
                                                       &GuardedTsfn::finalize, context, call_js, &guard->handle_);
  if (status != napi_ok) {
    // The host runs no finalizer for a function it failed to create, so the share is freed here.
    delete finalizer_share;
    return status;
  }
  out = std::move(guard);
  return napi_ok;
}

void GuardedTsfn::finalize(napi_env, void* finalize_data, void*) {
  auto* share = static_cast<std::shared_ptr<GuardedTsfn>*>(finalize_data);
  {
    // Taking the lock exclusively waits for sends in progress. It is released before the share is
    // deleted, as that may destroy the guard and its mutex.
    std::unique_lock lock((*share)->mutex_);
    (*share)->closed_ = true;
  }
  delete share;
}

napi_status GuardedTsfn::send(void* data) {
  // Held through the host call, so the handle stays valid until it returns; being shared, it lets
  // several threads send at once.
  std::shared_lock lock(mutex_);
  if (closed_) return napi_closing;
  return napi_call_threadsafe_function(handle_, data, napi_tsfn_blocking);
}

}  // namespace sonitag::lib
