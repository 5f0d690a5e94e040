// The table of exported functions, filled in order when the library is loaded and read by every
// run of the module entry.
#pragma once

#include <node_api.h>

#include <functional>

namespace sonitag::lib {

struct ExportEntry {
  const char* js_name;        // the property name on the exports object
  const char* internal_name;  // the name in the registration failure message
  napi_callback callback;
};

// Appends under the table's lock; returns true so that it can initialize a static.
bool register_export(ExportEntry entry);

// Visits the entries in order, holding the table's lock throughout.
void for_each_export(const std::function<void(const ExportEntry&)>& visit);

}  // namespace sonitag::lib
