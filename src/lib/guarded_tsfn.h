// A thread-safe function that worker threads can keep sending to after its environment is gone.
//
// The host frees a thread-safe function when its environment is torn down, even while other
// threads still hold the handle. The finalizer sets `closed` under the lock that every send holds
// shared, so a send either runs while the environment is alive or sees `closed`.
#pragma once

#include <node_api.h>

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace sonitag::lib {

class GuardedTsfn {
 public:
  // Creates the function with an unlimited queue and one thread, and a finalizer that closes the
  // guard. `fn` may be null when `call_js` does all the work.
  static napi_status create(napi_env env, napi_value fn, napi_value resource_name, napi_threadsafe_function_call_js call_js,
                            void* context, std::shared_ptr<GuardedTsfn>& out);

  napi_threadsafe_function handle() const { return handle_; }
  // A blocking call into the unlimited queue, so it never waits; napi_closing once closed.
  napi_status send(void* data);

 private:
  static void finalize(napi_env env, void* finalize_data, void* hint);

  std::shared_mutex mutex_;
  bool closed_ = false;
  napi_threadsafe_function handle_ = nullptr;
};

}  // namespace sonitag::lib
