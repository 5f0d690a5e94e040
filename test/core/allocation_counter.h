// The test binary's operator new counts the bytes it hands out, so a test can bound what an
// operation holds at most. It lives in a file of its own: inlined into its callers, the
// compiler mistakes the size header in front of each block for an out-of-bounds access.
#pragma once

#include <cstddef>

namespace sonitag::test {

// The bytes held through operator new now.
size_t bytes_held();
// The most bytes held at once since the last reset, which starts from what is held now.
size_t peak_bytes_held();
void reset_peak();

}  // namespace sonitag::test
