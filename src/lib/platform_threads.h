// What the worker pool needs to know from the platform about its threads.
#pragma once

#include <cstddef>
#include <thread>

namespace sonitag::lib {

// How many threads the process may run in parallel, at least 1: on Linux the processors in the
// affinity mask, reduced to a cgroup CPU quota when one is set.
size_t usable_processors();

// Names a thread where the platform shows thread names to debuggers and tools; named by its
// creator, so that the name is there as soon as the thread is.
void name_thread(std::thread& thread, const char* name);

// Whether other threads still run when the add-on's exit handlers do. Not on Windows, which ends
// every other thread of the process before it runs the exit handlers of a DLL.
bool threads_run_at_exit();

}  // namespace sonitag::lib
