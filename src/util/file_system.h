// The operating system's file interface, as the operations use it: the one place that knows the
// platform's calls (file_system_posix.cpp, file_system_windows.cpp). Every function retries
// interrupted calls and reports failures as values. Paths are UTF-8 throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  bool same_file(const FileInfo& other) const { return device == other.device && inode == other.inode; }
};

IoResult<FileInfo> info_of(const File& file);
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

// Waits for the exclusive lock of the open file, which other processes see too; it is let go when
// the file is closed. Where the file system has no such locks, nothing is locked.
IoResult<void> lock_exclusive(const File& file);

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

// A new, empty file in the directory of `beside`, under a hidden name that says what it is
// (".NAME.sonitag-XXXXXX.tmp"), readable and writable by its owner only.
struct CreatedFile {
  File file;
  std::string path;
};
IoResult<CreatedFile> create_beside(const std::string& beside);

// That name, with the six characters that make it unique still "XXXXXX", for the platform's
// create_beside to fill in. `separators` are the characters that end a directory in a path.
struct TempPathPattern {
  static constexpr std::string_view kSuffix = ".tmp";
  static constexpr size_t kUniqueLength = 6;
  std::string path;
  size_t unique_at = 0;
};
TempPathPattern temp_path_beside(const std::string& beside, std::string_view separators);

// Gives `file` the owner, group, permission bits and extended attributes of `original`. False
// when one of them cannot be given.
bool take_attributes(const File& file, const FileInfo& original, const File& original_file);

// Renames `from` over `to` in one step. False, with nothing renamed, where the platform will not
// replace a file that is open (Windows, where POSIX rename semantics are missing): the caller
// changes the file in place instead.
IoResult<bool> rename_over(const std::string& from, const std::string& to);
// Makes the directory entries of the directory holding `path` durable; failures are ignored, the
// rename they would confirm has already happened.
void sync_directory_of(const std::string& path);
void remove_file(const std::string& path);

}  // namespace sonitag::fs
