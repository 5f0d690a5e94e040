// The worker threads on Windows: the processors of the process's affinity mask.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "lib/platform_threads.h"

namespace sonitag::lib {

size_t usable_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  // The mask covers one processor group; a process that spans several reports none.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
    return static_cast<size_t>(std::popcount(static_cast<unsigned long long>(process_mask)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// Not named: SetThreadDescription is missing from the Windows versions before 10 1607 and from
// older Wine, and a missing import would keep the add-on from loading at all. The names are only
// a debugging aid.
void name_thread(std::thread&, const char*) {}

bool threads_run_at_exit() { return false; }

}  // namespace sonitag::lib
