// The module entry and the teardown at process exit.
#pragma once

namespace sonitag::lib {

// Lets file commits that have begun finish; then, when the module entry ran exactly once in this
// process, stops the worker pool without waiting.
void teardown();

}  // namespace sonitag::lib
