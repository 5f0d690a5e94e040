// The `containers` property of the exports object: the container kinds the library reads, each
// with the name readMetadata gives it and the extensions of its files' names.
#pragma once

#include <node_api.h>

#include "lib/call_error.h"

namespace sonitag::lib {

// Defines `containers` on `exports`: a frozen array, in the order of the container table, of
// frozen objects {name, extensions}.
NapiStatus define_container_list(napi_env env, napi_value exports);

}  // namespace sonitag::lib
