// The file interface on Linux and the other POSIX systems. What only Linux has (reserving blocks,
// copies in the kernel, locks of open files, extended attributes) is used where it is declared.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "util/file_system.h"

namespace sonitag::fs {

namespace {

IoError last_error() { return IoError::from_errno(errno); }

int descriptor(const File& file) { return static_cast<int>(file.handle()); }

// Runs a call that returns -1 with errno set until it is not interrupted.
template <class Call>
auto retried(Call call) {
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
  info.mode = static_cast<uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<uint32_t>(st.st_uid);
  info.group = static_cast<uint32_t>(st.st_gid);
  return info;
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

#ifdef __linux__
// The extended attributes of a file (access control lists among them); nothing where the file
// system has none.
std::vector<std::string> attribute_names(int fd) {
  ssize_t size = flistxattr(fd, nullptr, 0);
  if (size <= 0) return {};
  std::string names(static_cast<size_t>(size), '\0');
  size = flistxattr(fd, names.data(), names.size());
  if (size <= 0) return {};
  std::vector<std::string> list;
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (!name.empty()) list.push_back(std::move(name));
  }
  return list;
}

std::optional<Bytes> attribute_value(int fd, const std::string& name) {
  ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
  if (size < 0) return std::nullopt;
  Bytes value(static_cast<size_t>(size));
  size = fgetxattr(fd, name.c_str(), value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<size_t>(size));
  return value;
}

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
  if (this != &other) {
    if (is_open()) close(static_cast<int>(handle_));
    handle_ = other.release();
  }
  return *this;
}

File::~File() {
  if (is_open()) close(static_cast<int>(handle_));
}

File::Handle File::release() { return std::exchange(handle_, kNone); }

IoResult<File> open_existing(const std::string& path, Access access) {
  if (path.find('\0') != std::string::npos) return fail(IoError::nul_in_path());
  int flags = (access == Access::read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = retried([&] { return open(path.c_str(), flags); });
  if (fd < 0) return fail(last_error());
  return File(fd);
}

IoResult<FileInfo> info_of(const File& file) {
  struct stat st {};
  if (fstat(descriptor(file), &st) != 0) return fail(last_error());
  return info_from(st);
}

IoResult<FileInfo> info_of_path(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return fail(last_error());
  return info_from(st);
}

IoResult<size_t> read_at(const File& file, uint8_t* out, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = retried([&] { return pread(descriptor(file), out + done, n - done, static_cast<off_t>(offset + done)); });
    if (got < 0) return fail(last_error());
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
    if (put < 0) return fail(last_error());
    if (put == 0) return fail(IoError::write_zero());
    done += static_cast<size_t>(put);
  }
  return {};
}

IoResult<void> truncate(const File& file, uint64_t length) {
  if (retried([&] { return ftruncate(descriptor(file), static_cast<off_t>(length)); }) != 0) return fail(last_error());
  return {};
}

IoResult<void> reserve(const File& file, uint64_t offset, uint64_t length) {
#ifdef __linux__
  if (length == 0) return {};
  int result = retried([&] {
    return fallocate(descriptor(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  });
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return {};
  return fail(last_error());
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
  if (retried([&] { return fsync(descriptor(file)); }) != 0) return fail(last_error());
  return {};
}

IoResult<void> lock_exclusive(const File& file) {
#ifdef F_OFD_SETLKW
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (retried([&] { return fcntl(descriptor(file), F_OFD_SETLKW, &lock); }) == 0) return {};
  if (errno == ENOLCK || errno == EOPNOTSUPP) return {};
  if (errno != EINVAL) return fail(last_error());
#endif
  // Without locks of open files, flock's lock belongs to the open file too.
  if (retried([&] { return flock(descriptor(file), LOCK_EX); }) == 0) return {};
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return {};
  return fail(last_error());
}

IoResult<void> copy_range(const File& from, uint64_t from_offset, const File& to, uint64_t to_offset, uint64_t length) {
#ifdef __linux__
  // The kernel copies, or shares, whole pages; bytes that move by part of a page cost it more than
  // a copy through memory does.
  constexpr uint64_t kPage = 4096;
  if ((from_offset - to_offset) % kPage != 0) return copy_through_memory(from, from_offset, to, to_offset, length);
  uint64_t done = 0;
  while (done < length) {
    off_t in = static_cast<off_t>(from_offset + done);
    off_t out = static_cast<off_t>(to_offset + done);
    size_t want = static_cast<size_t>(std::min<uint64_t>(length - done, 1u << 30));
    ssize_t copied = retried([&] { return copy_file_range(descriptor(from), &in, descriptor(to), &out, want, 0); });
    if (copied < 0) {
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) break;
      return fail(last_error());
    }
    if (copied == 0) return fail(IoError::unexpected_eof());
    done += static_cast<uint64_t>(copied);
  }
  if (done == length) return {};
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
    if (errno == ENXIO) return Range();
    return Range(std::pair(offset, end));
  }
  if (static_cast<uint64_t>(data) >= end) return Range();
  off_t hole = lseek(descriptor(file), data, SEEK_HOLE);
  uint64_t data_end = hole < 0 ? end : std::min<uint64_t>(end, static_cast<uint64_t>(hole));
  return Range(std::pair(static_cast<uint64_t>(data), data_end));
#else
  (void)file;
  return Range(std::pair(offset, end));
#endif
}

IoResult<std::string> resolve(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(last_error());
  return std::string(resolved.get());
}

IoResult<CreatedFile> create_beside(const std::string& beside) {
  TempPathPattern pattern = temp_path_beside(beside, "/");
  const int suffix = static_cast<int>(TempPathPattern::kSuffix.size());
  int fd = retried([&] { return mkostemps(pattern.path.data(), suffix, O_CLOEXEC); });
  if (fd < 0) return fail(last_error());
  return CreatedFile{File(fd), std::move(pattern.path)};
}

bool take_attributes(const File& file, const FileInfo& original, const File& original_file) {
  auto now = info_of(file);
  if (!now.ok()) return false;
  if ((now->owner != original.owner || now->group != original.group) &&
      fchown(descriptor(file), static_cast<uid_t>(original.owner), static_cast<gid_t>(original.group)) != 0) {
    return false;
  }
  if (fchmod(descriptor(file), static_cast<mode_t>(original.mode)) != 0) return false;
  return copy_attributes(descriptor(original_file), descriptor(file));
}

IoResult<bool> rename_over(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return fail(last_error());
  return true;
}

void sync_directory_of(const std::string& path) {
  int fd = retried([&] { return open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  (void)retried([&] { return fsync(fd); });
  close(fd);
}

void remove_file(const std::string& path) { (void)unlink(path.c_str()); }

}  // namespace sonitag::fs
