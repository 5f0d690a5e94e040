/*
 * Registers the add-on's functions and lists in each environment that loads it and shuts the
 * worker pool down at exit. An atomic count of registrations and a ready flag make later
 * environments wait until the first has been through its whole entry. Teardown uses the same
 * count.
 */
#include "lib/module_entry.h"

#include <node_api.h>

#include <atomic>
#include <string>
#include <thread>

#include "lib/call_error.h"
#include "lib/container_list.h"
#include "lib/field_list.h"
#include "lib/error_object.h"
#include "lib/export_table.h"
#include "lib/record_maker.h"
#include "lib/worker_pool.h"
#include "util/commit_gate.h"
#include "util/work_files.h"

namespace sonitag::lib {

namespace {

std::atomic<unsigned> registration_count{0};
std::atomic<bool> ready{false};

// A failure is thrown into the environment and ends this entry only; the loop in register_module
// goes on to the next.
void define_export(napi_env env, napi_value exports, const ExportEntry& entry) {
  napi_value function = nullptr;
  napi_status status = napi_create_function(env, entry.js_name, std::char_traits<char>::length(entry.js_name),
                                            entry.callback, nullptr, &function);
  if (status != napi_ok) {
    throw_error(env, CallError{status, std::string("Failed to register function `") + entry.internal_name + "`", nullptr});
    return;
  }
  status = napi_set_named_property(env, exports, entry.js_name, function);
  if (status != napi_ok) {
    throw_error(env, CallError{status, std::string("Failed to register export `") + entry.js_name + "`", nullptr});
  }
}

napi_value register_module(napi_env env, napi_value exports) {
  // A second environment starts only once the first has finished its whole entry.
  if (registration_count.fetch_add(1) != 0) {
    while (!ready.load()) std::this_thread::yield();
  }
  for_each_export([&](const ExportEntry& entry) { define_export(env, exports, entry); });
  if (auto listed = define_container_list(env, exports); !listed.ok()) throw_error(env, listed.error());
  if (auto listed = define_field_list(env, exports); !listed.ok()) throw_error(env, listed.error());
  install_record_maker(env);
  (void)user_journal_directory();  // reads the environment here, where nothing else changes it
  ensure_worker_pool();
  // Set even after a failed export, as a second environment would otherwise spin without end.
  ready.store(true);
  return exports;
}

}  // namespace

void teardown() {
  finish_commits_for_exit();
  // fetch_sub gives the count before the subtraction: 1 after a single registration, while 2
  // leaves the pool running.
  if (registration_count.fetch_sub(1) == 1) shut_down_worker_pool();
}

}  // namespace sonitag::lib

// Node looks this symbol up by name, so it needs C linkage.
extern "C" NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return sonitag::lib::register_module(env, exports);
}
