#include "lib/worker_pool.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <node_api.h>

#include "lib/platform_threads.h"

namespace sonitag::lib {

namespace {

class WorkerPool {
 public:
  // Throws std::system_error when a thread cannot be created.
  void start_threads(size_t threads) {
    for (size_t i = 0; i < threads; ++i) {
      std::thread worker([this] { work(); });
      name_thread(worker, "sonitag-worker");
      worker.detach();
    }
  }

  void submit(std::unique_ptr<Task> task) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        // Never run and never destroyed: its state may hold handles of an environment that is
        // being torn down.
        task.release();
        return;
      }
      queue_.push_back(task.release());
    }
    ready_.notify_one();
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
  }

 private:
  void work() {
    for (;;) {
      Task* task = nullptr;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;  // what is still queued is dropped with the pool
        task = queue_.front();
        queue_.pop_front();
      }
      task->run();
      delete task;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task*> queue_;
  bool stopping_ = false;
};

struct PoolSlot {
  std::shared_mutex lock;
  WorkerPool* pool = nullptr;
};

// Allocated on first touch and never freed, like the pools it holds.
PoolSlot& pool_slot() {
  static PoolSlot* slot = new PoolSlot();
  return *slot;
}

}  // namespace

void ensure_worker_pool() {
  PoolSlot& slot = pool_slot();
  std::unique_lock lock(slot.lock);
  if (slot.pool != nullptr) return;
  // The pool is never freed, not even when starting its threads fails: those already started
  // hold it.
  auto* pool = new WorkerPool();
  try {
    pool->start_threads(usable_processors());
    slot.pool = pool;
  } catch (const std::system_error&) {
    napi_fatal_error("sonitag", NAPI_AUTO_LENGTH, "Failed to create the worker pool: cannot start its threads",
                     NAPI_AUTO_LENGTH);
  }
}

void start_task(std::unique_ptr<Task> task) {
  PoolSlot& slot = pool_slot();
  std::shared_lock lock(slot.lock);
  if (slot.pool == nullptr) {
    task.release();
    return;
  }
  slot.pool->submit(std::move(task));
}

void shut_down_worker_pool() {
  PoolSlot& slot = pool_slot();
  WorkerPool* pool = nullptr;
  {
    std::unique_lock lock(slot.lock);
    pool = std::exchange(slot.pool, nullptr);
  }
  if (pool != nullptr) pool->stop();
}

}  // namespace sonitag::lib
