/*
 * Gives a save sole use of a file, first among the threads of this process through a table keyed
 * by device and inode, then among processes through a lock on the open file. open_locked takes
 * both in that order, checks that the path still names the locked file, settles leftover records
 * and reads the info afresh. unchanged() later compares the file and its path with that info.
 */
#include "util/locked_file.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace sonitag {

namespace {

struct Waiters {
  bool held = false;
  // Counts the holder and the threads waiting, so the entry outlives them all: with one holding
  // and two waiting it is 3, and a release makes it 2 and wakes one.
  int users = 0;
  std::condition_variable free;
};

// Never destroyed: worker threads may still take locks while the process exits.
struct LockTable {
  std::mutex mutex;
  std::map<std::pair<uint64_t, uint64_t>, Waiters> files;
};

LockTable& table() {
  static LockTable* instance = new LockTable;
  return *instance;
}

// A path that keeps naming a new file each time it is locked is given up after this many tries.
constexpr int kLockAttempts = 1000;

}  // namespace

ProcessFileLock::ProcessFileLock(uint64_t device, uint64_t inode) : held_(true), device_(device), inode_(inode) {
  std::unique_lock lock(table().mutex);
  Waiters& waiters = table().files[{device, inode}];
  ++waiters.users;
  // The wait lets the table's mutex go, so locks on other files proceed. The reference stays good
  // because map entries do not move and this one is already counted in `users`.
  waiters.free.wait(lock, [&] { return !waiters.held; });
  waiters.held = true;
}

ProcessFileLock::ProcessFileLock(ProcessFileLock&& other) noexcept
    : held_(std::exchange(other.held_, false)), device_(other.device_), inode_(other.inode_) {}

ProcessFileLock& ProcessFileLock::operator=(ProcessFileLock&& other) noexcept {
  if (this != &other) {
    release();
    held_ = std::exchange(other.held_, false);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

ProcessFileLock::~ProcessFileLock() { release(); }

void ProcessFileLock::release() {
  if (!std::exchange(held_, false)) return;
  std::lock_guard lock(table().mutex);
  auto found = table().files.find({device_, inode_});
  found->second.held = false;
  if (--found->second.users == 0) {
    table().files.erase(found);
  } else {
    found->second.free.notify_one();
  }
}

Expected<LockedFile, OpenFailure> open_locked(const std::string& path, std::vector<Leftover>* settled) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    auto opened = open_regular(path, fs::Access::read_write);
    if (!opened.ok()) return fail(std::move(opened).error());
    ProcessFileLock process_lock(opened->info.device, opened->info.inode);
    auto locked = fs::lock(opened->file, fs::LockByte::save, fs::LockMode::exclusive);
    if (!locked.ok()) return fail(OpenFailure{std::move(locked).error()});
    // Once the lock is held no save of ours changes the file: what it is now is what the save sees.
    auto now = fs::info_of_path(path);
    // A path that cannot be looked up, or names another file by now, is opened again from the
    // start, with both locks on the old file let go.
    if (!now.ok() || !now->same_file(opened->info)) continue;
    auto records = settle_records(*opened);
    if (!records.ok()) return fail(OpenFailure{std::move(records).error()});
    if (settled) settled->insert(settled->end(), records->begin(), records->end());
    // Settling may have changed the file, so its info is read again: unchanged() compares against
    // this one.
    auto info = fs::info_of(opened->file);
    if (!info.ok()) return fail(OpenFailure{std::move(info).error()});
    opened->info = *info;
    return LockedFile{path, std::move(process_lock), std::move(opened).value()};
  }
  return fail(OpenFailure{IoError::from_errno(EAGAIN)});
}

namespace {

std::atomic<ChangeCheckHook> change_check_hook{nullptr};
std::atomic<void*> change_check_argument{nullptr};

}  // namespace

void set_change_check_hook(ChangeCheckHook hook, void* argument) {
  // Stored before the hook, since a run loads the hook first and could otherwise pair a new hook
  // with the old argument.
  change_check_argument = argument;
  change_check_hook = hook;
}

void run_change_check_hook(const std::string& path) {
  if (ChangeCheckHook hook = change_check_hook.load()) hook(change_check_argument.load(), path);
}

fs::IoResult<bool> LockedFile::unchanged() const {
  run_change_check_hook(path);
  SONITAG_ASSIGN(fs::FileInfo now, fs::info_of(opened.file));
  if (!now.unchanged_since(opened.info)) return false;
  auto named = fs::info_of_path(path);
  if (!named.ok()) {
    // A path that is gone counts as a change, not as a failure.
    if (named.error().os_error() == ENOENT || named.error().os_error() == ENOTDIR) return false;
    return fail(std::move(named).error());
  }
  return named->same_file(opened.info);
}

}  // namespace sonitag
