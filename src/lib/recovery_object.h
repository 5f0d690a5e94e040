// What recover did, as JavaScript sees it: an array of { action, path, file }.
#pragma once

#include <node_api.h>

#include <vector>

#include "lib/call_error.h"
#include "util/journal_replay.h"

namespace sonitag::lib {

NapiResult<napi_value> leftovers_to_js(napi_env env, const std::vector<Leftover>& leftovers);

}  // namespace sonitag::lib
