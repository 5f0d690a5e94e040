// What the module keeps for each JavaScript environment (the main thread, each Worker), held as
// the environment's instance data and freed with it.
#pragma once

#include <node_api.h>

#include <array>
#include <cstddef>
#include <memory>

namespace sonitag::lib {

class CompletionChannel;

// The functions lib/record_maker.cpp compiles, one for each kind of read record.
enum class RecordMaker : size_t { tags, metadata, count };

struct Environment {
  std::array<napi_ref, static_cast<size_t>(RecordMaker::count)> record_makers{};
  std::shared_ptr<CompletionChannel> completions;
};

// This environment's state, made on first use; null when the host refuses to keep it.
Environment* environment_of(napi_env env);

}  // namespace sonitag::lib
