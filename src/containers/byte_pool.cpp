#include "containers/byte_pool.h"

#include <mutex>
#include <vector>

namespace sonitag {

namespace byte_pool {

namespace {

struct Pool {
  std::mutex mutex;
  std::vector<Bytes> kept;
  size_t kept_total = 0;
};

// Never destroyed: worker threads and finalizers may still use it while the process exits.
Pool& pool() {
  static Pool* instance = new Pool;
  return *instance;
}

// The kept buffer of smallest capacity that holds `n` bytes without wasting more than as much
// again; the pool holds few buffers, so a scan is enough.
Bytes take_fitting(size_t n) {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  size_t best = p.kept.size();
  for (size_t i = 0; i < p.kept.size(); ++i) {
    size_t capacity = p.kept[i].capacity();
    if (capacity < n || capacity / 2 > n) continue;
    if (best == p.kept.size() || capacity < p.kept[best].capacity()) best = i;
  }
  if (best == p.kept.size()) return {};
  Bytes taken = std::move(p.kept[best]);
  p.kept[best] = std::move(p.kept.back());
  p.kept.pop_back();
  p.kept_total -= taken.capacity();
  return taken;
}

// An empty buffer with room for `n` bytes: a kept one when one fits (at least `n`, at most twice
// it), else a new one.
Bytes with_capacity(size_t n) {
  Bytes out;
  if (n >= kSmallest && n <= kLargest) out = take_fitting(n);
  out.clear();
  out.reserve(n);
  return out;
}

}  // namespace

void give_back(Bytes&& bytes) {
  size_t capacity = bytes.capacity();
  if (capacity < kSmallest || capacity > kLargest) return;
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  if (p.kept_total + capacity > kKeptTotal) return;
  p.kept_total += capacity;
  p.kept.push_back(std::move(bytes));
}

size_t kept_bytes() {
  std::lock_guard lock(pool().mutex);
  return pool().kept_total;
}

}  // namespace byte_pool

Bytes picture_bytes(ByteView data) {
  Bytes out = byte_pool::with_capacity(data.size());
  out.assign(data.begin(), data.end());
  return out;
}

TransientBytes::TransientBytes(size_t capacity) : bytes_(byte_pool::with_capacity(capacity)) {}

TransientBytes& TransientBytes::operator=(TransientBytes&& other) noexcept {
  if (this != &other) {
    byte_pool::give_back(std::move(bytes_));
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

TransientBytes::~TransientBytes() { byte_pool::give_back(std::move(bytes_)); }

}  // namespace sonitag
