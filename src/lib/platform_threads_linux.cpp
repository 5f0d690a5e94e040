// The worker threads on Linux: the affinity mask and the cgroup CPU quota.
#include "lib/platform_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace sonitag::lib {

namespace {

size_t affinity_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<std::string> read_first_line(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

std::optional<long long> parse_integer(std::string_view text) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whole processors that a quota of `quota` per `period` allows; nothing when unlimited.
std::optional<size_t> quota_processors(std::optional<long long> quota, std::optional<long long> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<size_t>(std::max(1LL, *quota / *period));
}

// cgroup v2: "<quota> <period>" or "max <period>" in cpu.max.
std::optional<size_t> cgroup_v2_quota(const std::string& dir) {
  auto line = read_first_line(dir + "/cpu.max");
  if (!line) return std::nullopt;
  std::istringstream fields(*line);
  std::string quota;
  std::string period;
  fields >> quota >> period;
  return quota_processors(parse_integer(quota), parse_integer(period));
}

// cgroup v1: cpu.cfs_quota_us (-1 when unlimited) and cpu.cfs_period_us.
std::optional<size_t> cgroup_v1_quota(const std::string& dir) {
  auto quota = read_first_line(dir + "/cpu.cfs_quota_us");
  auto period = read_first_line(dir + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  return quota_processors(parse_integer(*quota), parse_integer(*period));
}

// The cgroup v2 directory of this process, from its "0::<path>" line.
std::optional<std::string> own_cgroup_v2_dir() {
  std::ifstream file("/proc/self/cgroup");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("0::", 0) == 0) return "/sys/fs/cgroup" + line.substr(3);
  }
  return std::nullopt;
}

struct QuotaSource {
  const char* dir;
  std::optional<size_t> (*read)(const std::string& dir);
};

// Where a quota is looked for once the process's own cgroup v2 directory has none: the mount
// root, as seen inside a container's cgroup namespace, then the cgroup v1 cpu controller.
constexpr std::array<QuotaSource, 3> kQuotaSources = {{
    {"/sys/fs/cgroup", cgroup_v2_quota},
    {"/sys/fs/cgroup/cpu", cgroup_v1_quota},
    {"/sys/fs/cgroup/cpu,cpuacct", cgroup_v1_quota},
}};

std::optional<size_t> cgroup_quota() {
  if (auto dir = own_cgroup_v2_dir()) {
    if (auto quota = cgroup_v2_quota(*dir)) return quota;
  }
  for (const QuotaSource& source : kQuotaSources) {
    if (auto quota = source.read(source.dir)) return quota;
  }
  return std::nullopt;
}

}  // namespace

size_t usable_processors() {
  size_t count = affinity_count();
  if (auto quota = cgroup_quota()) count = std::min(count, *quota);
  return std::max<size_t>(1, count);
}

// Linux keeps at most 15 characters of the name.
void name_thread(std::thread& thread, const char* name) { pthread_setname_np(thread.native_handle(), name); }

bool threads_run_at_exit() { return true; }

}  // namespace sonitag::lib
