// The one way back from the workers to an environment's JavaScript thread: every call of the
// environment sends its outcome here, and one wake-up of the JavaScript thread settles all the
// outcomes that have arrived by then, in the order they arrived. While any call of the
// environment is in flight the channel keeps the event loop alive; with none it does not.
#pragma once

#include <node_api.h>

#include <memory>
#include <mutex>
#include <vector>

#include "lib/call_error.h"
#include "lib/guarded_tsfn.h"

namespace sonitag::lib {

// An outcome on its way to the JavaScript thread; settles its Promise there and is freed.
class Completion {
 public:
  virtual ~Completion() = default;
  // On the JavaScript thread; must not throw.
  virtual void settle(napi_env env) noexcept = 0;
};

class CompletionChannel {
 public:
  // The environment's channel, made on its first call: the thread-safe function, named
  // "napi_resolve_deferred", whose calls drain the channel.
  static NapiResult<std::shared_ptr<CompletionChannel>> of(napi_env env);
  CompletionChannel() = default;
  CompletionChannel(const CompletionChannel&) = delete;
  CompletionChannel& operator=(const CompletionChannel&) = delete;
  // Frees what arrived after the environment was gone.
  ~CompletionChannel();

  // On the JavaScript thread, when a call starts: the channel holds the event loop from the
  // first call in flight on.
  NapiStatus begin(napi_env env);
  // From any thread: `completion` is settled on the JavaScript thread, or, when the environment
  // is gone (napi_closing), never; the channel then keeps it.
  napi_status send(Completion* completion);

 private:
  static void drain(napi_env env, napi_value, void* context, void*);

  std::shared_ptr<GuardedTsfn> function_;
  std::mutex mutex_;
  std::vector<Completion*> arrived_;
  std::vector<Completion*> settling_;  // the JavaScript thread's, reused from drain to drain
  size_t in_flight_ = 0;               // the JavaScript thread's
};

}  // namespace sonitag::lib
