/*
 * Turns a Node-API status into its fixed name by using the status number as a table index; the
 * names are string literals, so the returned pointer stays valid for the life of the process.
 */
#include "lib/status_names.h"

#include <array>
#include <cstddef>

namespace sonitag::lib {

namespace {

// Indexed by the numeric value of napi_status.
constexpr std::array<const char*, 23> kStatusNames = {
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
};

static_assert(napi_no_external_buffers_allowed == 22, "the table follows the Node-API status enumeration");

}  // namespace

const char* status_name(napi_status status) {
  auto index = static_cast<size_t>(status);
  // With 23 names the last valid index is 22, so 23 and above, like negative numbers, must be
  // caught before the lookup.
  if (static_cast<int>(status) < 0 || index >= kStatusNames.size()) return "Unknown";
  return kStatusNames[index];
}

}  // namespace sonitag::lib
