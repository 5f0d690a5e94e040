// What the module keeps for each JavaScript environment (the main thread, each Worker), held as
// the environment's instance data and freed with it.
#pragma once

#include <node_api.h>

#include <memory>

namespace sonitag::lib {

class CompletionChannel;

struct Environment {
  napi_ref record_maker = nullptr;
  std::shared_ptr<CompletionChannel> completions;
};

// This environment's state, made on first use; null when the host refuses to keep it.
Environment* environment_of(napi_env env);

}  // namespace sonitag::lib
