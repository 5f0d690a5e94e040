/*
 * Finds the state stored for an environment or creates it on first request, handing the host
 * free_environment to release it at teardown.
 */
#include "lib/environment.h"

#include "lib/completion_channel.h"

namespace sonitag::lib {

namespace {

void free_environment(napi_env env, void* data, void*) {
  auto* environment = static_cast<Environment*>(data);
  for (napi_ref maker : environment->record_makers) {
    // Slots start out null, and one whose function was never made has no reference to delete.
    if (maker != nullptr) napi_delete_reference(env, maker);
  }
  delete environment;
}

}  // namespace

Environment* environment_of(napi_env env) {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) == napi_ok && data != nullptr) return static_cast<Environment*>(data);
  auto* environment = new Environment();
  if (napi_set_instance_data(env, environment, free_environment, nullptr) != napi_ok) {
    // The host did not take ownership, so its finalizer will not free this.
    delete environment;
    return nullptr;
  }
  return environment;
}

}  // namespace sonitag::lib
