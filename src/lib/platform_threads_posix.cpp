// The worker threads on the POSIX systems other than Linux (macOS, the BSDs), which have no
// affinity mask or quota of the kind Linux has: every processor the system reports.
#include <algorithm>
#include <thread>

#include "lib/platform_threads.h"

namespace sonitag::lib {

size_t usable_processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// Not named: macOS names only the calling thread, and the names are only a debugging aid.
void name_thread(std::thread&, const char*) {}

bool threads_run_at_exit() { return true; }

}  // namespace sonitag::lib
