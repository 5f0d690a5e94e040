#include "lib/completion_channel.h"

#include <algorithm>
#include <utility>

#include "lib/environment.h"

namespace sonitag::lib {

NapiResult<std::shared_ptr<CompletionChannel>> CompletionChannel::of(napi_env env) {
  Environment* environment = environment_of(env);
  if (environment == nullptr) return host_error(napi_generic_failure, "Failed to create threadsafe function");
  if (environment->completions) return environment->completions;
  auto channel = std::make_shared<CompletionChannel>();
  napi_value name = nullptr;
  SONITAG_TRY(check(napi_create_string_utf8(env, "napi_resolve_deferred", NAPI_AUTO_LENGTH, &name),
                    "Failed to create async resource name"));
  // The context outlives the function: the environment holds the channel until its teardown,
  // which finalizes the function first.
  SONITAG_TRY(check(GuardedTsfn::create(env, nullptr, name, drain, channel.get(), channel->function_),
                    "Failed to create threadsafe function"));
  SONITAG_TRY(check(napi_unref_threadsafe_function(env, channel->function_->handle()),
                    "Failed to create threadsafe function"));
  environment->completions = channel;
  return channel;
}

CompletionChannel::~CompletionChannel() {
  for (Completion* completion : arrived_) delete completion;
}

NapiStatus CompletionChannel::begin(napi_env env) {
  if (in_flight_ == 0) {
    SONITAG_TRY(check(napi_ref_threadsafe_function(env, function_->handle()), "Failed to create threadsafe function"));
  }
  ++in_flight_;
  return {};
}

napi_status CompletionChannel::send(Completion* completion) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = arrived_.empty();
    arrived_.push_back(completion);
  }
  // Only the first of a batch wakes the JavaScript thread: the drain it causes takes the rest.
  if (!first) return napi_ok;
  return function_->send(nullptr);
}

void CompletionChannel::drain(napi_env env, napi_value, void* context, void*) {
  auto* channel = static_cast<CompletionChannel*>(context);
  // A null environment: the function is torn down with it, and what arrived is never settled.
  if (env == nullptr) return;
  {
    std::lock_guard lock(channel->mutex_);
    std::swap(channel->settling_, channel->arrived_);
  }
  for (Completion* completion : channel->settling_) {
    napi_handle_scope scope = nullptr;
    bool scoped = napi_open_handle_scope(env, &scope) == napi_ok;
    completion->settle(env);
    delete completion;
    if (scoped) napi_close_handle_scope(env, scope);
  }
  channel->in_flight_ -= std::min(channel->in_flight_, channel->settling_.size());
  channel->settling_.clear();
  if (channel->in_flight_ == 0) napi_unref_threadsafe_function(env, channel->function_->handle());
}

}  // namespace sonitag::lib
