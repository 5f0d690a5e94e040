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

// Tasks wait in one queue, in order, and the first worker free takes the next: a worker that ends
// its task takes one queued meanwhile at once, and none waits for a particular thread to wake up.
// A sleeping worker is woken only when the queued tasks outnumber the workers woken already and
// not yet back at the queue; the most recently idle one, whose caches and buffers still hold what
// its last call left, while the others sleep on. Each sleeping worker waits on a signal of its
// own, so a wake-up wakes exactly one thread. Waking a thread is a system call of the thread that
// queues the task, the JavaScript thread, and with many calls in flight most of what that thread
// does: a queue that any worker takes from needs fewer of them than handing each task to a
// sleeping worker of its own (measured against the floor add-on, 1.2 against 1.4 times its time per
// call with 16 in flight).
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
      queue_.push_back(task.release());
      worker = wake_if_needed();
    }
    // Woken once the lock is free: a worker woken while this thread holds it would only go back
    // to sleep on the lock, and this thread would have to wake it a second time when it lets the
    // lock go.
    if (worker != nullptr) worker->wake.notify_one();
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
    bool woken = false;
  };

  // Under the lock: the sleeping worker to wake for the queued tasks, or null when the workers
  // woken already will take them all (or none sleeps).
  Idle* wake_if_needed() {
    if (idle_.empty() || waking_ >= queue_.size()) return nullptr;
    Idle* worker = idle_.back();
    idle_.pop_back();
    worker->woken = true;
    ++waking_;
    return worker;
  }

  void work(Idle& self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (queue_.empty()) {
        if (stopping_) return;
        idle_.push_back(&self);
        self.wake.wait(lock, [&] { return stopping_ || self.woken; });
        if (self.woken) {
          self.woken = false;
          --waking_;
        }
      }
      // What is still queued at shutdown is dropped with the pool.
      if (stopping_) return;
      Task* task = queue_.front();
      queue_.pop_front();
      lock.unlock();
      task->run();
      delete task;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::vector<Idle*> idle_;  // the sleeping workers, the most recently idle last
  std::deque<Task*> queue_;
  size_t waking_ = 0;        // workers woken that are not back at the queue yet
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
