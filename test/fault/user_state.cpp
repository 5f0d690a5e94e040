// The user's state directory of the fault tests: one of their own, which the shim watches too,
// so that records kept there are seen, and made to fail, like the ones beside the file.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shim_support.h"

namespace sonitag::fault {
namespace {

struct UserState {
  UserState() : directory((std::filesystem::temp_directory_path() / ("sonitag-fault-state-" + std::to_string(getpid()))).string()) {
    setenv("XDG_STATE_HOME", directory.c_str(), 1);
    Shim shim;
    if (shim.loaded()) shim.watch_also(directory.c_str());
  }
  ~UserState() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  std::string directory;
};

const UserState user_state;

}  // namespace
}  // namespace sonitag::fault
