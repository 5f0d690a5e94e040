#include "lib/worker_pool.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <node_api.h>

#include "lib/platform_threads.h"

namespace sonitag::lib {

namespace {

// The most recently idle worker takes the next task: one call after another then runs on the
// same thread, whose caches and buffers still hold what the last call left, and the other workers
// sleep on. Each idle worker waits on a signal of its own, so a task wakes exactly one thread.
class WorkerPool {
 public:
  // Throws std::system_error when a thread cannot be created.
  void start_threads(size_t threads) {
    for (size_t i = 0; i < threads; ++i) {
      auto* idle = new Idle();  // held by the thread, which never ends before the process does
      std::thread worker([this, idle] { work(*idle); });
      name_thread(worker, "sonitag-worker");
      worker.detach();
    }
  }

  void submit(std::unique_ptr<Task> task) {
    Idle* worker = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        // Never run and never destroyed: its state may hold handles of an environment that is
        // being torn down.
        task.release();
        return;
      }
      if (idle_.empty()) {
        queue_.push_back(task.release());
        return;
      }
      worker = idle_.back();
      idle_.pop_back();
      worker->task = task.release();
    }
    // Woken once the lock is free: a worker woken while this thread holds it would only go back to
    // sleep on the lock, and this thread would have to wake it a second time when it lets the lock
    // go (a tenth of the JavaScript thread's time with 16 calls in flight went to those wake-ups).
    // The worker's signal lives as long as the process, and a worker that finds its task before
    // the signal comes takes the signal for a spurious one.
    worker->wake.notify_one();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (Idle* worker : idle_) worker->wake.notify_one();
    idle_.clear();
  }

 private:
  struct Idle {
    std::condition_variable wake;
    Task* task = nullptr;
  };

  void work(Idle& self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopping_) return;  // what is still queued is dropped with the pool
      Task* task = nullptr;
      if (!queue_.empty()) {
        task = queue_.front();
        queue_.pop_front();
      } else {
        idle_.push_back(&self);
        self.wake.wait(lock, [&] { return stopping_ || self.task != nullptr; });
        task = std::exchange(self.task, nullptr);
        if (task == nullptr) return;
      }
      lock.unlock();
      task->run();
      delete task;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::vector<Idle*> idle_;  // the most recently idle last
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
