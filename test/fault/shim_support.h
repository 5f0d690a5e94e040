// What the tests of the fault shim share: the shim's controls, found at run time, and the saves
// they run.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fault_shim.h"
#include "util/operations.h"

namespace sonitag::fault {

// Looks each control up by name among the symbols already loaded into the process, so a test
// binary links without the shim; a control that is not found stays null. Check loaded() before
// calling through any of them. Two Shim objects in one process reach the same functions, so arming
// through one replaces what the other armed.
struct Shim {
  fault_arm_fn arm = reinterpret_cast<fault_arm_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_arm"));
  fault_disarm_fn disarm = reinterpret_cast<fault_disarm_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_disarm"));
  fault_count_fn count = reinterpret_cast<fault_count_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_count"));
  fault_watch_also_fn watch_also =
      reinterpret_cast<fault_watch_also_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_watch_also"));
  fault_log_size_fn log_size = reinterpret_cast<fault_log_size_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_log_size"));
  fault_log_entry_fn log_entry =
      reinterpret_cast<fault_log_entry_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_log_entry"));
  fault_hook_fn hook = reinterpret_cast<fault_hook_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_hook"));
  bool loaded() const { return arm && disarm && count && watch_also && log_size && log_entry && hook; }

  struct Call {
    int call;
    std::string path;
  };
  // The calls logged since the shim was armed.
  std::vector<Call> log() const {
    std::vector<Call> calls;
    char path[4096];
    // The buffer is reused for each entry; push_back copies the path out before the next turn
    // overwrites it.
    for (long i = 0; i < log_size(); ++i) {
      int call = log_entry(i, path, sizeof path);
      calls.push_back({call, path});
    }
    return calls;
  }
};

// A macro because GTEST_SKIP returns from the function it stands in: use it in the test body
// itself, before the first arm.
#define SONITAG_NEEDS_SHIM(shim) \
  if (!(shim).loaded()) GTEST_SKIP() << "the fault shim is not loaded: run with LD_PRELOAD=libsonitag_fault.so"

inline const char* call_name(int call) {
  // Indexed by fault_call, so the order must match the enum: FAULT_DIRSYNC is 8 and gives "fsync
  // of the directory". A kind added without a name here would yield null.
  static constexpr const char* kNames[FAULT_CALL_COUNT] = {
      "pread", "pwrite", "write", "fallocate", "ftruncate", "copy_file_range",
      "fsync", "rename", "fsync of the directory", "create", "unlink", "lock"};
  return call >= 0 && call < FAULT_CALL_COUNT ? kNames[call] : "?";
}

// Tests compare this text exactly with a save's error: ENOENT gives "No such file or directory (os
// error 2)".
inline std::string os_text(int number) {
  return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")";
}

// A save of a path, by name.
struct PathSave {
  const char* name;
  std::function<OpResult<void>(const std::string&)> run;
};

}  // namespace sonitag::fault
