// The file interface on Linux and the other POSIX systems. What only Linux has (reserving blocks,
// copies in the kernel, locks of open files, extended attributes) is used where it is declared.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "util/file_system.h"

namespace sonitag::fs {

// Turns each file operation into POSIX calls and reports their failures as an IoError made from
// errno, which has to be read before another call overwrites it. Paths to files are opened through
// open_with, and calls that a signal may interrupt run under retried. The lock functions try a
// one-byte lock of the open file first and go on to flock only where the kernel does not know that
// command; copy_range likewise starts in the kernel and leaves the rest to copy_through_memory.
// Reads and writes carry their own offset, so the descriptor's position, which next_data moves,
// does not matter to them.
const std::string_view kPathSeparators = "/";

namespace {

IoError last_error(const char* call) { return IoError::from_errno(errno, call); }

int descriptor(const File& file) { return static_cast<int>(file.handle()); }

// Runs a call that returns -1 with errno set until it is not interrupted.
template <class Call>
auto retried(Call call) {
  // The type follows the call, since pread and copy_file_range return an ssize_t that an int could
  // cut short.
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

FileInfo info_from(const struct stat& st) {
  FileInfo info;
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.size = static_cast<uint64_t>(st.st_size);
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.links = static_cast<uint64_t>(st.st_nlink);
  // The mask drops the file type and keeps the set-user-ID, set-group-ID and sticky bits beside
  // the nine permission bits.
  info.mode = static_cast<uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<uint32_t>(st.st_uid);
  info.group = static_cast<uint32_t>(st.st_gid);
#ifdef __APPLE__
  const struct timespec& modified = st.st_mtimespec;
#else
  const struct timespec& modified = st.st_mtim;
#endif
  // Widened before multiplying, so that a 32-bit time_t cannot overflow: 2 s and 5 ns give
  // 2000000005.
  info.modified_ns = static_cast<int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
  return info;
}

// O_NOCTTY keeps a terminal opened by mistake from becoming the process's controlling one, and
// O_CLOEXEC keeps the descriptor out of programs the process starts.
int open_flags(Access access) { return (access == Access::read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC; }

IoResult<File> open_with(const std::string& path, int flags, mode_t mode = 0) {
  // c_str() ends at the first NUL for the system, so "a\0b" would open the file "a" instead.
  if (path.find('\0') != std::string::npos) return fail(IoError::nul_in_path());
  int fd = retried([&] { return open(path.c_str(), flags, mode); });
  if (fd < 0) return fail(last_error("open"));
  return File(fd);
}

// Locks of open files (Linux, since 3.15), which threads and processes alike see, on one byte.
// Where the system does not know them, flock's lock of the whole file, which belongs to the open
// file too, stands for the save lock.
bool file_system_has_no_locks(int number) { return number == ENOLCK || number == EOPNOTSUPP || number == ENOSYS; }

#ifdef F_OFD_SETLKW
// EINVAL: a kernel older than these locks.
bool byte_locks_missing(int number) { return number == EINVAL; }

struct flock lock_of(LockByte byte, short type) {
  // The braces zero l_pid as well: the open-file lock commands demand 0 there and answer anything
  // else with EINVAL, which byte_locks_missing would take for an old kernel.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(byte);
  lock.l_len = 1;
  return lock;
}

// The descriptor must be open for reading to take a shared lock and for writing to take an
// exclusive one; otherwise fcntl fails with EBADF.
short lock_type(LockMode mode) { return mode == LockMode::shared ? F_RDLCK : F_WRLCK; }
#endif

int flock_operation(LockMode mode) { return mode == LockMode::shared ? LOCK_SH : LOCK_EX; }

#ifdef __linux__
// The extended attributes of a file (access control lists among them); nothing where the file
// system has none.
std::vector<std::string> attribute_names(int fd) {
  ssize_t size = flistxattr(fd, nullptr, 0);
  if (size <= 0) return {};
  std::string names(static_cast<size_t>(size), '\0');
  // The length is taken again, since the list may have become shorter after the first call asked
  // for its size.
  size = flistxattr(fd, names.data(), names.size());
  if (size <= 0) return {};
  std::vector<std::string> list;
  // The names lie one after another, each ended by a NUL: for "user.a" and "user.b", `at` goes
  // from 0 to 7 to 14, the size.
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (!name.empty()) list.push_back(std::move(name));
  }
  return list;
}

// An attribute with an empty value gives empty Bytes; nullopt means that it is absent or cannot be
// read, which copy_attributes counts as a failure.
std::optional<Bytes> attribute_value(int fd, const std::string& name) {
  ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
  if (size < 0) return std::nullopt;
  Bytes value(static_cast<size_t>(size));
  size = fgetxattr(fd, name.c_str(), value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<size_t>(size));
  return value;
}

// Stops at the first attribute that cannot be carried over, leaving those already set on `to`.
// Attributes that only `to` has are not removed.
bool copy_attributes(int from, int to) {
  for (const std::string& name : attribute_names(from)) {
    std::optional<Bytes> value = attribute_value(from, name);
    if (!value) return false;
    if (fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0) continue;
    // Labels the system sets itself (a security context) may not be set, but may already match.
    if (attribute_value(to, name) != value) return false;
  }
  return true;
}
#else
bool copy_attributes(int, int) { return true; }
#endif

}  // namespace

File& File::operator=(File&& other) noexcept {
  // Without this test, moving a file onto itself would close the descriptor and then keep its
  // number as if it were open.
  if (this != &other) {
    if (is_open()) close(static_cast<int>(handle_));
    handle_ = other.release();
  }
  return *this;
}

File::~File() {
  // close is not retried when interrupted: Linux has freed the number by then, and a second close
  // could hit a file another thread has just opened.
  if (is_open()) close(static_cast<int>(handle_));
}

// The caller must close what it gets: with kNone left behind, the destructor no longer does.
File::Handle File::release() { return std::exchange(handle_, kNone); }

IoResult<File> open_existing(const std::string& path, Access access) { return open_with(path, open_flags(access)); }

IoResult<File> open_existing_not_link(const std::string& path, Access access) {
  // The test for a link is part of the open itself, so the name cannot become a link between the
  // two.
  return open_with(path, open_flags(access) | O_NOFOLLOW);
}

IoResult<File> create_new(const std::string& path, uint32_t mode) {
  // O_EXCL makes the test for the name and the creation one step, so two processes cannot both
  // create the file. The process's umask still takes bits away from `mode`.
  return open_with(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

IoResult<FileInfo> info_of(const File& file) {
  struct stat st {};
  if (fstat(descriptor(file), &st) != 0) return fail(last_error("fstat"));
  return info_from(st);
}

IoResult<bool> exists(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return true;
  // ENOTDIR means that a part on the way is not a directory, so nothing can lie below it. Other
  // errors, such as a directory that may not be searched, leave the answer open and are reported.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return fail(last_error("lstat"));
}

IoResult<FileInfo> info_of_path(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return fail(last_error("stat"));
  return info_from(st);
}

IoResult<size_t> read_at(const File& file, uint8_t* out, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = retried([&] { return pread(descriptor(file), out + done, n - done, static_cast<off_t>(offset + done)); });
    if (got < 0) return fail(last_error("pread"));
    // Zero is the end of the file, while a short count only means another round: asked for 100
    // bytes with 60 left, the loop gets 60, then 0, and returns 60.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

IoResult<void> write_at(const File& file, ByteView bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = retried(
        [&] { return pwrite(descriptor(file), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done)); });
    if (put < 0) return fail(last_error("pwrite"));
    // Trying again after a write that took nothing could loop forever.
    if (put == 0) return fail(IoError::write_zero());
    done += static_cast<size_t>(put);
  }
  return {};
}

IoResult<void> truncate(const File& file, uint64_t length) {
  // A length beyond the end makes the file longer, and the added bytes read as zeros.
  if (retried([&] { return ftruncate(descriptor(file), static_cast<off_t>(length)); }) != 0) return fail(last_error("ftruncate"));
  return {};
}

IoResult<void> reserve(const File& file, uint64_t offset, uint64_t length) {
#ifdef __linux__
  if (length == 0) return {};
  int result = retried([&] {
    return fallocate(descriptor(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  });
  // These errors say that the file system or kernel cannot reserve, and the write may still
  // succeed. A full disk, ENOSPC, is not among them and fails below.
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return {};
  return fail(last_error("fallocate"));
#else
  (void)file, (void)offset, (void)length;
  return {};
#endif
}

IoResult<void> sync(const File& file) {
#ifdef F_FULLFSYNC
  // macOS's fsync leaves the bytes in the drive's cache; this one does not, where the drive obeys.
  if (retried([&] { return fcntl(descriptor(file), F_FULLFSYNC); }) == 0) return {};
#endif
  // Where F_FULLFSYNC exists, this is reached only after it failed, and fsync then decides the
  // result.
  if (retried([&] { return fsync(descriptor(file)); }) != 0) return fail(last_error("fsync"));
  return {};
}

IoResult<void> lock(const File& file, LockByte byte, LockMode mode) {
#ifdef F_OFD_SETLKW
  struct flock lock = lock_of(byte, lock_type(mode));
  if (retried([&] { return fcntl(descriptor(file), F_OFD_SETLKW, &lock); }) == 0) return {};
  if (file_system_has_no_locks(errno)) return {};
  // Only EINVAL leads on to flock. The other lock functions choose in the same way, and must: on a
  // local file system the two kinds of lock do not see each other, so two saves using different
  // kinds would both go ahead.
  if (!byte_locks_missing(errno)) return fail(last_error("fcntl"));
#endif
  if (retried([&] { return flock(descriptor(file), flock_operation(mode)); }) == 0) return {};
  if (file_system_has_no_locks(errno) || errno == EINVAL) return {};
  return fail(last_error("flock"));
}

IoResult<bool> try_lock(const File& file, LockByte byte, LockMode mode) {
#ifdef F_OFD_SETLK
  struct flock lock = lock_of(byte, lock_type(mode));
  if (retried([&] { return fcntl(descriptor(file), F_OFD_SETLK, &lock); }) == 0) return true;
  // POSIX lets fcntl report a lock held elsewhere with either number.
  if (errno == EAGAIN || errno == EACCES) return false;
  // True here means only that nobody is known to hold the lock: without locks in the file system,
  // a refusal would stop every save.
  if (file_system_has_no_locks(errno)) return true;
  if (!byte_locks_missing(errno)) return fail(last_error("fcntl"));
#endif
  if (retried([&] { return flock(descriptor(file), flock_operation(mode) | LOCK_NB); }) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  if (file_system_has_no_locks(errno) || errno == EINVAL) return true;
  return fail(last_error("flock"));
}

void unlock(const File& file, LockByte byte) {
#ifdef F_OFD_SETLK
  struct flock lock = lock_of(byte, F_UNLCK);
  // Only a kernel without byte locks goes on to flock, because only there can try_lock and lock
  // have taken flock's lock.
  if (retried([&] { return fcntl(descriptor(file), F_OFD_SETLK, &lock); }) == 0 || !byte_locks_missing(errno)) return;
#endif
  (void)flock(descriptor(file), LOCK_UN);
}

IoResult<bool> lock_is_held(const File& file, LockByte byte) {
#ifdef F_OFD_GETLK
  // Asks whether an exclusive lock would fit, since both shared and exclusive locks stand in its
  // way. The kernel sets l_type to F_UNLCK when nothing does, and otherwise describes the lock it
  // found. A lock of this same open file is not in its way.
  struct flock lock = lock_of(byte, F_WRLCK);
  if (retried([&] { return fcntl(descriptor(file), F_OFD_GETLK, &lock); }) == 0) return lock.l_type != F_UNLCK;
  if (file_system_has_no_locks(errno)) return false;
  if (!byte_locks_missing(errno)) return fail(last_error("fcntl"));
#endif
  // flock cannot ask: a shared lock it refuses tells that a save holds the file.
  if (retried([&] { return flock(descriptor(file), LOCK_SH | LOCK_NB); }) == 0) {
    (void)flock(descriptor(file), LOCK_UN);
    return false;
  }
  if (errno == EWOULDBLOCK) return true;
  if (file_system_has_no_locks(errno) || errno == EINVAL) return false;
  return fail(last_error("flock"));
}

IoResult<void> copy_range(const File& from, uint64_t from_offset, const File& to, uint64_t to_offset, uint64_t length) {
#ifdef __linux__
  // The kernel copies, or shares, whole pages; bytes that move by part of a page cost it more than
  // a copy through memory does.
  constexpr uint64_t kPage = 4096;
  // The unsigned difference may wrap, which does no harm because 4096 divides 2^64: from 100 to
  // 4196 leaves remainder 0 and stays in the kernel, from 0 to 10 leaves 4086 and goes through
  // memory.
  if ((from_offset - to_offset) % kPage != 0) return copy_through_memory(from, from_offset, to, to_offset, length);
  uint64_t done = 0;
  while (done < length) {
    // The kernel advances these two variables instead of the descriptors' own positions; `done`
    // remains the one count of progress.
    off_t in = static_cast<off_t>(from_offset + done);
    off_t out = static_cast<off_t>(to_offset + done);
    // The minimum is taken in 64 bits before narrowing, so a long remainder is not cut where
    // size_t has 32. A copy of 2.5 GiB needs at least three calls.
    size_t want = static_cast<size_t>(std::min<uint64_t>(length - done, 1u << 30));
    ssize_t copied = retried([&] { return copy_file_range(descriptor(from), &in, descriptor(to), &out, want, 0); });
    if (copied < 0) {
      // The kernel cannot do this copy, but memory may. Errors such as a full disk would meet the
      // other way too, so they are reported.
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) break;
      return fail(last_error("copy_file_range"));
    }
    // The source ended before `length` bytes; going on would loop forever.
    if (copied == 0) return fail(IoError::unexpected_eof());
    done += static_cast<uint64_t>(copied);
  }
  if (done == length) return {};
  // What the kernel copied stays: with 1 GiB of 3 done, this begins 1 GiB further on in both files
  // and copies the other 2.
  return copy_through_memory(from, from_offset + done, to, to_offset + done, length - done);
#else
  return copy_through_memory(from, from_offset, to, to_offset, length);
#endif
}

IoResult<std::optional<std::pair<uint64_t, uint64_t>>> next_data(const File& file, uint64_t offset, uint64_t end) {
  using Range = std::optional<std::pair<uint64_t, uint64_t>>;
  if (offset >= end) return Range();
#ifdef SEEK_DATA
  off_t data = lseek(descriptor(file), static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) {
    // ENXIO means no data from `offset` to the end of the file. After any other error the whole
    // range counts as data, so that no content is taken for a hole.
    if (errno == ENXIO) return Range();
    return Range(std::pair(offset, end));
  }
  if (static_cast<uint64_t>(data) >= end) return Range();
  off_t hole = lseek(descriptor(file), data, SEEK_HOLE);
  // The end of the file counts as a hole, so data that runs up to it is found too. With `end` at
  // 100 and data from 40, a hole at 60 gives (40, 60) and one at 200 gives (40, 100).
  uint64_t data_end = hole < 0 ? end : std::min<uint64_t>(end, static_cast<uint64_t>(hole));
  return Range(std::pair(static_cast<uint64_t>(data), data_end));
#else
  (void)file;
  return Range(std::pair(offset, end));
#endif
}

IoResult<std::string> resolve(const std::string& path) {
  // Given no buffer, realpath allocates the result with malloc, so free has to release it.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(last_error("realpath"));
  return std::string(resolved.get());
}

IoResult<CreatedFile> create_unique(TempPathPattern pattern) {
  // mkostemps wants the number of characters after the six X: "/a/.XXXXXX.tmp" has 14, with
  // unique_at 4, which leaves 4 for ".tmp".
  const int suffix = static_cast<int>(pattern.path.size() - pattern.unique_at - TempPathPattern::kUniqueLength);
  // The call writes the characters it chose into the pattern, which is then the path of the new
  // file.
  int fd = retried([&] { return mkostemps(pattern.path.data(), suffix, O_CLOEXEC); });
  if (fd < 0) return fail(last_error("mkstemp"));
  return CreatedFile{File(fd), std::move(pattern.path)};
}

bool take_attributes(const File& file, const FileInfo& original, const File& original_file) {
  auto now = info_of(file);
  if (!now.ok()) return false;
  // The owner comes first, because fchown can clear the set-user-ID and set-group-ID bits and, on
  // Linux, the capabilities kept as an extended attribute; the later steps put them back. It is
  // left out when nothing differs, as an ordinary user may not be allowed to call it.
  if ((now->owner != original.owner || now->group != original.group) &&
      fchown(descriptor(file), static_cast<uid_t>(original.owner), static_cast<gid_t>(original.group)) != 0) {
    return false;
  }
  if (fchmod(descriptor(file), static_cast<mode_t>(original.mode)) != 0) return false;
  return copy_attributes(descriptor(original_file), descriptor(file));
}

IoResult<bool> rename_over(const std::string& from, const std::string& to) {
  // A file open elsewhere is no obstacle here, so false is never returned: those who hold the
  // replaced file keep reading its old content.
  if (rename(from.c_str(), to.c_str()) != 0) return fail(last_error("rename"));
  return true;
}

IoResult<bool> exchange(const std::string& a, const std::string& b) {
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
#elif defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kExchange = 2;  // RENAME_EXCHANGE, which this C library does not name
  // syscall sets errno as the library's own function does, so the test below serves both.
  if (syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kExchange) == 0) return true;
#else
  (void)a, (void)b;
  return false;
#endif
#ifdef __linux__
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return false;
  return fail(last_error("rename"));
#endif
}

IoResult<void> sync_directory(const std::string& directory) {
  // Reading access is enough for fsync, and a directory cannot be opened for writing.
  int fd = retried([&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fail(last_error("open"));
  int synced = retried([&] { return fsync(fd); });
  IoError error = last_error("fsync");
  close(fd);
  // Some file systems cannot flush a directory, and say so: their entries are as durable as they get.
  if (synced != 0 && errno != EINVAL && errno != ENOTSUP) return fail(std::move(error));
  return {};
}

// A bare file name has "." as its directory, so the current directory is flushed.
void sync_directory_of(const std::string& path) { (void)sync_directory(split_path(path).directory); }

IoResult<void> remove_file(const std::string& path) {
  if (unlink(path.c_str()) != 0) return fail(last_error("unlink"));
  return {};
}

uint32_t effective_user() { return static_cast<uint32_t>(geteuid()); }

IoResult<std::vector<std::string>> names_in(const std::string& directory) {
  struct Closer {
    void operator()(DIR* dir) const { closedir(dir); }
  };
  std::unique_ptr<DIR, Closer> dir(opendir(directory.c_str()));
  if (!dir) return fail(last_error("opendir"));
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Clearing it before each call lets the test after the loop tell the two apart.
    errno = 0;
    const struct dirent* entry = readdir(dir.get());
    if (!entry) break;
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return fail(last_error("readdir"));
  return names;
}

// Tries the whole path first and climbs only while a parent is missing: with just /a present,
// /a/b/c fails, the recursion makes /a/b, and the second mkdir makes /a/b/c. EEXIST counts as
// success, so another process making the same directory meanwhile does no harm.
IoResult<void> make_directories(const std::string& directory) {
  if (mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) return {};
  if (errno != ENOENT) return fail(last_error("mkdir"));
  PathParts parts = split_path(directory);
  // Ends the climb where splitting leads no higher: "." splits into itself, and "/" has an empty
  // name.
  if (parts.directory == directory || parts.name.empty()) return fail(IoError::from_errno(ENOENT));
  SONITAG_TRY(make_directories(parts.directory));
  if (mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return fail(last_error("mkdir"));
}

// XDG_STATE_HOME, else HOME's .local/state, else the home directory of the user database's.
std::optional<std::string> user_state_directory() {
  for (const char* variable : {"XDG_STATE_HOME", "HOME"}) {
    const char* value = std::getenv(variable);
    // An empty or relative value is passed over for the next source. The first letter tells HOME,
    // which needs .local/state added, from XDG_STATE_HOME, which is taken whole.
    if (value && value[0] == '/') return variable[0] == 'H' ? join_path(join_path(value, ".local"), "state") : value;
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to tell, hence the size of our own.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null. The
  // strings of the entry lie in `buffer`, which must outlive their use.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return join_path(join_path(found->pw_dir, ".local"), "state");
}

}  // namespace sonitag::fs
