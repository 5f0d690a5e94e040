#include "util/file_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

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

// A run of bytes to write: [begin, end) of the new content.
struct Range {
  size_t begin;
  size_t end;
};

// Compared in blocks of this size: a tag that changes near the end of a file (an MP4 `moov` after
// the media data, whose size field sits at its start) writes the blocks that differ, not every
// byte from the first difference on.
constexpr size_t kCompareBlock = 4096;

// The ranges where the new content differs from the old over their common length, each from a
// first to a last differing byte, then everything past the old end. Ranges less than a block
// apart are joined: writing a few equal bytes costs less than another system call.
std::vector<Range> differing_ranges(ByteView old_content, ByteView new_content) {
  std::vector<Range> ranges;
  auto add = [&ranges](size_t begin, size_t end) {
    if (!ranges.empty() && begin - ranges.back().end < kCompareBlock) {
      ranges.back().end = end;
    } else {
      ranges.push_back({begin, end});
    }
  };
  size_t common = std::min(old_content.size(), new_content.size());
  for (size_t block = 0; block < common; block += kCompareBlock) {
    size_t block_end = std::min(common, block + kCompareBlock);
    if (std::memcmp(old_content.data() + block, new_content.data() + block, block_end - block) == 0) continue;
    size_t first = block;
    while (old_content[first] == new_content[first]) ++first;
    size_t last = block_end;
    while (old_content[last - 1] == new_content[last - 1]) --last;
    add(first, last);
  }
  if (new_content.size() > common) add(common, new_content.size());
  return ranges;
}

}  // namespace

Expected<void, IoError> commit_file(int fd, ByteView old_content, ByteView new_content) {
  std::vector<Range> ranges = differing_ranges(old_content, new_content);
  bool shrinks = new_content.size() < old_content.size();
  if (ranges.empty() && !shrinks) return {};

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
  size_t written_ranges = 0;
  Expected<void, IoError> written;
  for (const Range& range : ranges) {
    written = write_all(fd, new_content.subspan(range.begin, range.end - range.begin), range.begin);
    if (!written.ok()) break;
    ++written_ranges;
  }
  if (written.ok() && shrinks) written = truncate_to(fd, new_content.size());
  if (written.ok()) return {};

  // Put the old content back before reporting the failure; the old bytes are still in memory.
  // The range that failed may have been written in part, so it is restored too.
  for (size_t i = 0; i <= written_ranges && i < ranges.size(); ++i) {
    size_t begin = std::min(ranges[i].begin, old_content.size());
    size_t end = std::min(ranges[i].end, old_content.size());
    (void)write_all(fd, old_content.subspan(begin, end - begin), begin);
  }
  if (shrinks) (void)write_all(fd, old_content.subspan(new_content.size()), new_content.size());
  (void)truncate_to(fd, old_content.size());
  return written;
}

void finish_commits_for_exit() {
  std::unique_lock lock(gate().mutex);
  gate().closed = true;
  gate().idle.wait(lock, [] { return gate().active == 0; });
}

}  // namespace sonitag
