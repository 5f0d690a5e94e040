#include "util/file_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace sonitag {

namespace {

// Commits in progress, so that process exit can let them finish. Never destroyed: worker threads
// may still use it while the process exits.
struct CommitGate {
  std::mutex mutex;
  std::condition_variable idle;
  int active = 0;
  bool closed = false;
};

CommitGate& gate() {
  static CommitGate* instance = new CommitGate;
  return *instance;
}

// Holds the gate open for one commit; refused once the process is exiting.
class CommitTicket {
 public:
  CommitTicket() {
    std::lock_guard lock(gate().mutex);
    granted_ = !gate().closed;
    if (granted_) ++gate().active;
  }
  ~CommitTicket() {
    if (!granted_) return;
    std::lock_guard lock(gate().mutex);
    if (--gate().active == 0) gate().idle.notify_all();
  }
  bool granted() const { return granted_; }

 private:
  bool granted_;
};

Expected<void, IoError> write_all(int fd, ByteView bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno));
    }
    if (put == 0) return fail(IoError::write_zero());
    done += static_cast<size_t>(put);
  }
  return {};
}

Expected<void, IoError> truncate_to(int fd, uint64_t length) {
  while (ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return fail(IoError::from_errno(errno));
  }
  return {};
}

// Reserves the blocks of a file that grows, so that a full disk fails here, before any byte of
// the file changed. File systems without the call get the length set instead.
Expected<void, IoError> reserve(int fd, uint64_t length) {
  int err = posix_fallocate(fd, 0, static_cast<off_t>(length));
  if (err == 0) return {};
  if (err == EOPNOTSUPP || err == ENOSYS || err == EINVAL) return truncate_to(fd, length);
  return fail(IoError::from_errno(err));
}

}  // namespace

Expected<void, IoError> commit_file(int fd, ByteView old_content, ByteView new_content) {
  size_t common = std::min(old_content.size(), new_content.size());
  size_t first = static_cast<size_t>(
      std::mismatch(old_content.begin(), old_content.begin() + static_cast<std::ptrdiff_t>(common), new_content.begin())
          .first -
      old_content.begin());
  if (first == common && old_content.size() == new_content.size()) return {};

  // With an unchanged length only the range up to the last differing byte is written.
  size_t end = new_content.size();
  if (old_content.size() == new_content.size()) {
    while (end > first && old_content[end - 1] == new_content[end - 1]) --end;
  }

  CommitTicket ticket;
  if (!ticket.granted()) return fail(IoError::with_message(IoKind::interrupted, "process is exiting"));

  if (new_content.size() > old_content.size()) {
    auto reserved = reserve(fd, new_content.size());
    if (!reserved.ok()) {
      // A partial reservation may have moved the end of the file; the content is untouched.
      (void)truncate_to(fd, old_content.size());
      return reserved;
    }
  }
  auto written = write_all(fd, new_content.subspan(first, end - first), first);
  if (written.ok() && new_content.size() < old_content.size()) written = truncate_to(fd, new_content.size());
  if (written.ok()) return {};

  // Put the old content back before reporting the failure; the old bytes are still in memory.
  (void)write_all(fd, old_content.subspan(first), first);
  (void)truncate_to(fd, old_content.size());
  return written;
}

void finish_commits_for_exit() {
  std::unique_lock lock(gate().mutex);
  gate().closed = true;
  gate().idle.wait(lock, [] { return gate().active == 0; });
}

}  // namespace sonitag
