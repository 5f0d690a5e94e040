// How many threads the process may run in parallel.
#pragma once

#include <cstddef>

namespace sonitag::lib {

// The processors in the affinity mask, reduced to a cgroup CPU quota when one is set; at least 1.
size_t usable_processors();

}  // namespace sonitag::lib
