// The process-wide worker pool on which every operation runs: one thread per usable processor,
// shared by all environments and calls.
#pragma once

#include <memory>

namespace sonitag::lib {

class Task {
 public:
  virtual ~Task() = default;
  // Runs on a worker thread; must not throw.
  virtual void run() noexcept = 0;
};

// Creates the pool unless it exists; aborts the process when its threads cannot be created.
void ensure_worker_pool();

// Queues `task` on the pool. Once the pool has been shut down the task is dropped unrun, as the
// tasks still queued at shutdown are.
void start_task(std::unique_ptr<Task> task);

// Stops the pool without waiting: queued tasks are never run and running ones are left to finish
// on their own. The pool's memory is never freed, so threads still running stay valid until the
// process ends.
void shut_down_worker_pool();

}  // namespace sonitag::lib
