// The operating system's file interface, as the operations use it: the one place that knows the
// platform's calls (file_system_posix.cpp, file_system_windows.cpp). Every function retries
// interrupted calls and reports failures as values. Paths are UTF-8 throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/bytes.h"
#include "containers/io_error.h"
#include "containers/result.h"

namespace sonitag::fs {

template <class T>
using IoResult = Expected<T, IoError>;

// An open file, closed when the object goes. The handle is the platform's own: a file descriptor,
// or a Windows HANDLE; -1 is none on both.
class File {
 public:
  using Handle = intptr_t;
  static constexpr Handle kNone = -1;

  File() = default;
  explicit File(Handle handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return handle_ != kNone; }
  Handle handle() const { return handle_; }
  Handle release();

 private:
  Handle handle_ = kNone;
};

enum class Access { read, read_write };

// Opens an existing file without creating or truncating it, and without waiting: opening a FIFO
// or a device returns at once, so that the caller can refuse what is not a regular file.
IoResult<File> open_existing(const std::string& path, Access access);

struct FileInfo {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  bool regular = false;
  bool directory = false;
  uint64_t links = 1;
  uint32_t mode = 0;  // the permission bits
  uint32_t owner = 0;
  uint32_t group = 0;
  int64_t modified_ns = 0;  // the last change of the content, in nanoseconds since 1970
  bool same_file(const FileInfo& other) const { return device == other.device && inode == other.inode; }
  // The same file, with the size and modification time it had: nobody wrote it in between.
  bool unchanged_since(const FileInfo& other) const {
    return same_file(other) && size == other.size && modified_ns == other.modified_ns;
  }
};

// Opens an existing file like open_existing, but fails with ELOOP when the last part of the path
// is a symbolic link (or another kind of link), which is then not followed.
IoResult<File> open_existing_not_link(const std::string& path, Access access);
// Creates a new file, failing with EEXIST when the name exists (a link included), readable and
// writable as `mode` allows.
IoResult<File> create_new(const std::string& path, uint32_t mode);

IoResult<FileInfo> info_of(const File& file);
// Whether the path names anything, a link included (which is not followed).
IoResult<bool> exists(const std::string& path);
// Of the file a path names, following symbolic links.
IoResult<FileInfo> info_of_path(const std::string& path);

// Up to `n` bytes at `offset`; fewer only when the file ends first.
IoResult<size_t> read_at(const File& file, uint8_t* out, size_t n, uint64_t offset);
// All of `bytes` at `offset`.
IoResult<void> write_at(const File& file, ByteView bytes, uint64_t offset);
IoResult<void> truncate(const File& file, uint64_t length);
// Reserves the blocks of [offset, offset + length) without changing the file's size, so that a
// full disk fails here rather than halfway through a write. File systems without the call have
// nothing reserved.
IoResult<void> reserve(const File& file, uint64_t offset, uint64_t length);
// Makes the file's content durable.
IoResult<void> sync(const File& file);

// Locks of the open file, which other processes see too, on one byte far beyond the end of any
// audio file (Windows' locks are mandatory: a lock over the content would stop every read). They
// are let go when the file is closed. Where the file system has no such locks, nothing is locked;
// where only whole-file locks exist, the save lock takes the whole file.
enum class LockByte : uint64_t {
  save = uint64_t{1} << 62,  // held by a save from start to end: one save of a file at a time
};
enum class LockMode { shared, exclusive };
// Waits for the lock.
IoResult<void> lock(const File& file, LockByte byte, LockMode mode);
// Takes the lock if nobody holds it: false, with nothing taken, when another open file does.
IoResult<bool> try_lock(const File& file, LockByte byte, LockMode mode);
void unlock(const File& file, LockByte byte);
// Whether another open file holds the lock, in either mode; only reading access is needed.
IoResult<bool> lock_is_held(const File& file, LockByte byte);

// Copies `length` bytes between two files: in the kernel where the bytes keep their place within
// a page, else through memory.
IoResult<void> copy_range(const File& from, uint64_t from_offset, const File& to, uint64_t to_offset, uint64_t length);
// The copy through memory, with read_at and write_at: what copy_range falls back to.
IoResult<void> copy_through_memory(const File& from, uint64_t from_offset, const File& to, uint64_t to_offset,
                                   uint64_t length);

// The first range holding data in [offset, end) of a file with holes: nothing when the rest is a
// hole. Where holes cannot be told, the whole range.
IoResult<std::optional<std::pair<uint64_t, uint64_t>>> next_data(const File& file, uint64_t offset, uint64_t end);

// The path with every symbolic link resolved: the file that a rename must replace.
IoResult<std::string> resolve(const std::string& path);

// A new, empty file whose name is `pattern` with its six "XXXXXX" made unique, readable and
// writable by its owner only.
struct TempPathPattern {
  static constexpr size_t kUniqueLength = 6;
  std::string path;
  size_t unique_at = 0;
};
struct CreatedFile {
  File file;
  std::string path;
};
IoResult<CreatedFile> create_unique(TempPathPattern pattern);

// Gives `file` the owner, group, permission bits and extended attributes of `original`. False
// when one of them cannot be given.
bool take_attributes(const File& file, const FileInfo& original, const File& original_file);

// Renames `from` over `to` in one step. False, with nothing renamed, where the platform will not
// replace a file that is open (Windows, where POSIX rename semantics are missing): the caller
// changes the file in place instead.
IoResult<bool> rename_over(const std::string& from, const std::string& to);
// Exchanges the files two names name, in one step. False, with nothing changed, where the file
// system or the platform cannot.
IoResult<bool> exchange(const std::string& a, const std::string& b);
// Makes the directory entries of the directory holding `path` durable; failures are ignored, the
// rename they would confirm has already happened.
void sync_directory_of(const std::string& path);
// The same, reporting a failure: for entries that must be durable before anything else is done.
IoResult<void> sync_directory(const std::string& directory);
IoResult<void> remove_file(const std::string& path);

// The user this process acts as (0 on Windows, whose files have no POSIX owner either).
uint32_t effective_user();

// The names in a directory, without "." and "..".
IoResult<std::vector<std::string>> names_in(const std::string& directory);
// Makes the directory and the ones above it that are missing, for their owner alone.
IoResult<void> make_directories(const std::string& directory);
// A directory of the user's own that lasts across restarts, for records of saves that cannot be
// kept beside their file; nothing when the platform names none. It reads the environment, which
// another thread must not be changing meanwhile.
std::optional<std::string> user_state_directory();

// The characters that end a directory in a path.
extern const std::string_view kPathSeparators;
// A path split at its last separator: "." for a path without one.
struct PathParts {
  std::string directory;
  std::string name;
};
PathParts split_path(const std::string& path);
std::string join_path(const std::string& directory, const std::string& name);

}  // namespace sonitag::fs
