// The names JavaScript sees as an error's `code` for each Node-API status.
#pragma once

#include <node_api.h>

namespace sonitag::lib {

// "Ok" .. "NoExternalBuffersAllowed" for the statuses 0 to 22, "Unknown" for every other value.
const char* status_name(napi_status status);

}  // namespace sonitag::lib
