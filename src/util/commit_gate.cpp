/*
 * Counts the commits in progress under one mutex, so that process exit can refuse new ones and
 * wait for the rest.
 */
#include "util/commit_gate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace sonitag {

namespace {

// Never destroyed: worker threads may still use it while the process exits.
struct Gate {
  std::mutex mutex;
  std::condition_variable idle;
  int active = 0;
  std::atomic<bool> closed{false};
};

Gate& gate() {
  static Gate* instance = new Gate;
  return *instance;
}

}  // namespace

CommitTicket::CommitTicket() {
  std::lock_guard lock(gate().mutex);
  // Testing and counting under the same lock leaves no gap in which exit could miss this commit.
  granted_ = !gate().closed;
  if (granted_) ++gate().active;
}

CommitTicket::~CommitTicket() {
  if (!granted_) return;
  std::lock_guard lock(gate().mutex);
  if (--gate().active == 0) gate().idle.notify_all();
}

// Read without the mutex, hence the atomic flag.
bool CommitTicket::exiting() { return gate().closed.load(); }

IoError CommitTicket::exiting_error() { return IoError::with_message(IoKind::exiting, "process is exiting"); }

void finish_commits_for_exit() {
  std::unique_lock lock(gate().mutex);
  gate().closed = true;
  // The wait releases the mutex, which the finishing tickets need to count themselves out.
  gate().idle.wait(lock, [] { return gate().active == 0; });
}

}  // namespace sonitag
