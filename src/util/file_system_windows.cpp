// The file interface on Windows. Paths stay UTF-8 up to here and become UTF-16 at each call.
//
// A Windows error that has a POSIX counterpart is reported as that error number, so that a caller
// reads "No such file or directory (os error 2)" for a missing file on every platform; the others
// keep Windows' own text and number.
#include <windows.h>

#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "util/file_system.h"

namespace sonitag::fs {

const std::string_view kPathSeparators = "\\/";

namespace {

struct ErrnoOf {
  DWORD windows;
  int posix;
};

constexpr ErrnoOf kErrnoOf[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    // A file another program holds without sharing it, as the C runtime's open reports it.
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_BUSY, EBUSY},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NEGATIVE_SEEK, EINVAL},
    {ERROR_NO_UNICODE_TRANSLATION, EILSEQ},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
    {ERROR_INVALID_FUNCTION, ENOSYS},
};

// Windows' own message, in UTF-8, without the line break it ends with.
std::string windows_message(DWORD code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    message.resize(static_cast<size_t>(size > 0 ? size : 0));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), size, nullptr, nullptr);
  }
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "Unknown error";
  return message;
}

IoError windows_error(DWORD code, const char* call) {
  for (const ErrnoOf& row : kErrnoOf) {
    if (row.windows == code) return IoError::from_errno(row.posix, call);
  }
  return IoError::with_message(IoKind::uncategorized,
                               windows_message(code) + " (os error " + std::to_string(code) + ")");
}

IoError last_error(const char* call) { return windows_error(GetLastError(), call); }

HANDLE handle_of(const File& file) { return reinterpret_cast<HANDLE>(file.handle()); }

File file_of(HANDLE handle) { return File(reinterpret_cast<File::Handle>(handle)); }

// A path longer than the old limit of MAX_PATH in the "\\?\" form that lifts it, which takes only
// whole paths with backslashes: what GetFullPathNameW makes of it, relative to the current
// directory. Unchanged when it cannot be made.
std::wstring without_length_limit(std::wstring path) {
  constexpr size_t kShortEnough = MAX_PATH - 12;  // what a directory's path may have
  if (path.size() < kShortEnough || path.rfind(LR"(\\?\)", 0) == 0) return path;
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return path;
  full.resize(size);
  if (full.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

IoResult<std::wstring> wide(const std::string& path) {
  if (path.find('\0') != std::string::npos) return fail(IoError::nul_in_path());
  if (path.empty()) return std::wstring();
  const int in = static_cast<int>(path.size());
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), in, nullptr, 0);
  if (size <= 0) return fail(last_error("open"));
  std::wstring converted(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), in, converted.data(), size);
  return without_length_limit(std::move(converted));
}

std::string narrow(const std::wstring& path) {
  const int in = static_cast<int>(path.size());
  int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), in, nullptr, 0, nullptr, nullptr);
  std::string converted(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), in, converted.data(), size, nullptr, nullptr);
  return converted;
}

// Others may read, write, rename and delete a file we hold open, as on POSIX; the directory flag
// lets a directory be opened too, so that the caller can tell it from a missing file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

IoResult<File> open_wide(const std::wstring& path, DWORD access, DWORD creation, DWORD flags) {
  HANDLE handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, creation, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_error("open"));
  return file_of(handle);
}

IoResult<File> open_for_attributes(const std::string& path) {
  SONITAG_ASSIGN(std::wstring name, wide(path));
  return open_wide(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

OVERLAPPED at_offset(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// 100-nanosecond ticks since 1601, as Windows counts time, in nanoseconds since 1970.
int64_t unix_nanoseconds(FILETIME time) {
  constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
  const int64_t ticks = static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return (ticks - kTicksFrom1601To1970) * 100;
}

bool lock_byte(const File& file, LockByte byte, LockMode mode, bool wait) {
  OVERLAPPED overlapped = at_offset(static_cast<uint64_t>(byte));
  DWORD flags = (mode == LockMode::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  return LockFileEx(handle_of(file), flags, 0, 1, 0, &overlapped);
}

// The attributes a replacement keeps; the others describe the file's storage, not the user's wish.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Renames with POSIX semantics (Windows 10 1607 and later, NTFS): the name moves even while the
// replaced file is open, as the file being saved is, by us and maybe by others.
// The class of the call, which MinGW's headers declare only for a later _WIN32_WINNT than ours.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool rename_posix(const std::wstring& from, const std::wstring& to) {
  HANDLE handle = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  File file = file_of(handle);
  const size_t name_bytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::copy(to.begin(), to.end(), info->FileName);
  if (!SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size()))) return false;
  // The file's record holds its name: flushing it makes the rename durable.
  FlushFileBuffers(handle);
  return true;
}

char random_name_character() {
  static constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  return kCharacters[std::uniform_int_distribution<size_t>(0, kCharacters.size() - 1)(generator)];
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) CloseHandle(handle_of(*this));
    handle_ = other.release();
  }
  return *this;
}

File::~File() {
  if (is_open()) CloseHandle(handle_of(*this));
}

File::Handle File::release() { return std::exchange(handle_, kNone); }

IoResult<File> open_existing(const std::string& path, Access access) {
  SONITAG_ASSIGN(std::wstring name, wide(path));
  DWORD rights = access == Access::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  auto file = open_wide(name, rights, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!file.ok() && file.error().os_error() == EACCES && access == Access::read_write) {
    // A directory cannot be opened for writing; POSIX says so as EISDIR, and so do we.
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return fail(IoError::from_errno(EISDIR));
    }
  }
  return file;
}

IoResult<File> open_existing_not_link(const std::string& path, Access access) {
  SONITAG_ASSIGN(std::wstring name, wide(path));
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return fail(IoError::from_errno(ELOOP));
  }
  return open_existing(path, access);
}

// Windows files have no mode: the directory hands down who may use the file.
IoResult<File> create_new(const std::string& path, uint32_t) {
  SONITAG_ASSIGN(std::wstring name, wide(path));
  return open_wide(name, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

IoResult<FileInfo> info_of(const File& file) {
  BY_HANDLE_FILE_INFORMATION by_handle{};
  if (!GetFileInformationByHandle(handle_of(file), &by_handle)) return fail(last_error("fstat"));
  FileInfo info;
  info.device = by_handle.dwVolumeSerialNumber;
  info.inode = (uint64_t{by_handle.nFileIndexHigh} << 32) | by_handle.nFileIndexLow;
  info.size = (uint64_t{by_handle.nFileSizeHigh} << 32) | by_handle.nFileSizeLow;
  info.directory = (by_handle.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.directory && GetFileType(handle_of(file)) == FILE_TYPE_DISK;
  info.links = by_handle.nNumberOfLinks;
  info.mode = (by_handle.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  info.modified_ns = unix_nanoseconds(by_handle.ftLastWriteTime);
  return info;  // Windows files have no POSIX owner or group: both stay 0
}

IoResult<bool> exists(const std::string& path) {
  SONITAG_ASSIGN(std::wstring name, wide(path));
  if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  IoError error = last_error("stat");
  if (error.os_error() == ENOENT) return false;
  return fail(std::move(error));
}

IoResult<FileInfo> info_of_path(const std::string& path) {
  SONITAG_ASSIGN(File file, open_for_attributes(path));
  return info_of(file);
}

IoResult<size_t> read_at(const File& file, uint8_t* out, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    OVERLAPPED overlapped = at_offset(offset + done);
    DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle_of(file), out + done, want, &got, &overlapped)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return fail(last_error("read"));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

IoResult<void> write_at(const File& file, ByteView bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED overlapped = at_offset(offset + done);
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(handle_of(file), bytes.data() + done, want, &put, &overlapped)) return fail(last_error("write"));
    if (put == 0) return fail(IoError::write_zero());
    done += put;
  }
  return {};
}

IoResult<void> truncate(const File& file, uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end, sizeof end)) return fail(last_error("ftruncate"));
  return {};
}

IoResult<void> reserve(const File& file, uint64_t offset, uint64_t length) {
  if (length == 0) return {};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle_of(file), FileStandardInfo, &standard, sizeof standard)) return {};
  const uint64_t wanted = offset + length;
  if (wanted <= static_cast<uint64_t>(standard.AllocationSize.QuadPart)) return {};
  // Allocation beyond the end leaves the file's size alone, like fallocate's KEEP_SIZE.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(wanted);
  if (SetFileInformationByHandle(handle_of(file), FileAllocationInfo, &allocation, sizeof allocation)) return {};
  IoError error = last_error("fallocate");
  if (error.os_error() == ENOSPC) return fail(std::move(error));
  return {};  // a file system that cannot reserve has nothing reserved
}

IoResult<void> sync(const File& file) {
  if (!FlushFileBuffers(handle_of(file))) return fail(last_error("fsync"));
  return {};
}

IoResult<void> lock(const File& file, LockByte byte, LockMode mode) {
  if (lock_byte(file, byte, mode, true)) return {};
  IoError error = last_error("flock");
  if (error.os_error() == ENOSYS) return {};  // a file system without locks
  return fail(std::move(error));
}

IoResult<bool> try_lock(const File& file, LockByte byte, LockMode mode) {
  if (lock_byte(file, byte, mode, false)) return true;
  DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
  IoError error = windows_error(code, "flock");
  if (error.os_error() == ENOSYS) return true;
  return fail(std::move(error));
}

void unlock(const File& file, LockByte byte) {
  OVERLAPPED overlapped = at_offset(static_cast<uint64_t>(byte));
  UnlockFileEx(handle_of(file), 0, 1, 0, &overlapped);
}

// Windows cannot ask without taking: a shared lock it refuses tells that a save holds the byte.
IoResult<bool> lock_is_held(const File& file, LockByte byte) {
  SONITAG_ASSIGN(bool free, try_lock(file, byte, LockMode::shared));
  if (free) unlock(file, byte);
  return !free;
}

IoResult<void> copy_range(const File& from, uint64_t from_offset, const File& to, uint64_t to_offset, uint64_t length) {
  return copy_through_memory(from, from_offset, to, to_offset, length);
}

// Sparse files are rare on Windows and their ranges are not asked for: the whole range is data.
IoResult<std::optional<std::pair<uint64_t, uint64_t>>> next_data(const File&, uint64_t offset, uint64_t end) {
  using Range = std::optional<std::pair<uint64_t, uint64_t>>;
  if (offset >= end) return Range();
  return Range(std::pair(offset, end));
}

IoResult<std::string> resolve(const std::string& path) {
  SONITAG_ASSIGN(File file, open_for_attributes(path));
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = GetFinalPathNameByHandleW(handle_of(file), resolved.data(), static_cast<DWORD>(resolved.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return fail(last_error("realpath"));
    if (size < resolved.size()) {
      resolved.resize(size);
      return narrow(resolved);
    }
    resolved.resize(size);
  }
}

IoResult<CreatedFile> create_unique(TempPathPattern pattern) {
  constexpr int kAttempts = 100;
  IoError error = IoError::from_errno(EEXIST);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    for (size_t i = 0; i < TempPathPattern::kUniqueLength; ++i) pattern.path[pattern.unique_at + i] = random_name_character();
    SONITAG_ASSIGN(std::wstring name, wide(pattern.path));
    auto file = open_wide(name, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file.ok()) return CreatedFile{std::move(file).value(), pattern.path};
    error = std::move(file).error();
    if (error.os_error() != EEXIST) break;
  }
  return fail(std::move(error));
}

// Windows has no POSIX owner, group or mode to give, and no extended attributes of that kind. The
// new file takes the permissions that its directory hands down, as the original did when it was
// made; the creation time and the attributes the user set (hidden, system) are carried over.
bool take_attributes(const File& file, const FileInfo&, const File& original_file) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle_of(original_file), FileBasicInfo, &basic, sizeof basic)) return false;
  FILE_BASIC_INFO given{};
  given.CreationTime = basic.CreationTime;
  given.FileAttributes = basic.FileAttributes & kKeptAttributes;
  const bool must_keep = given.FileAttributes != 0;
  if (!must_keep) given.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  // Only losing what the user set counts; a file system that keeps no creation time does not.
  return SetFileInformationByHandle(handle_of(file), FileBasicInfo, &given, sizeof given) || !must_keep;
}

IoResult<bool> rename_over(const std::string& from, const std::string& to) {
  SONITAG_ASSIGN(std::wstring source, wide(from));
  SONITAG_ASSIGN(std::wstring target, wide(to));
  if (rename_posix(source, target)) return true;
  // Older Windows, other file systems and Wine: the classic rename, which refuses to replace a file
  // that is open, as the one being saved always is.
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) return false;
  return fail(windows_error(code, "rename"));
}

// Windows has no call that exchanges two files.
IoResult<bool> exchange(const std::string&, const std::string&) { return false; }

// Nothing to do: Windows has no call that flushes a directory; the rename flushed the file's own
// record, which holds its name, or was made with write-through, and a new file's name is in the
// record that flushing the file makes durable.
void sync_directory_of(const std::string&) {}
IoResult<void> sync_directory(const std::string&) { return {}; }

IoResult<void> remove_file(const std::string& path) {
  SONITAG_ASSIGN(std::wstring name, wide(path));
  if (!DeleteFileW(name.c_str())) return fail(last_error("unlink"));
  return {};
}

uint32_t effective_user() { return 0; }

IoResult<std::vector<std::string>> names_in(const std::string& directory) {
  SONITAG_ASSIGN(std::wstring pattern, wide(join_path(directory, "*")));
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return fail(last_error("scandir"));
  std::vector<std::string> names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
  } while (FindNextFileW(search, &found));
  DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return fail(windows_error(code, "scandir"));
  return names;
}

IoResult<void> make_directories(const std::string& directory) {
  SONITAG_ASSIGN(std::wstring name, wide(directory));
  if (CreateDirectoryW(name.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return {};
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return fail(last_error("mkdir"));
  PathParts parts = split_path(directory);
  if (parts.directory == directory || parts.name.empty()) return fail(IoError::from_errno(ENOENT));
  SONITAG_TRY(make_directories(parts.directory));
  if (CreateDirectoryW(name.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return {};
  return fail(last_error("mkdir"));
}

// The environment block is read under the process's own lock, so another thread setting a variable
// does no harm.
std::optional<std::string> user_state_directory() {
  wchar_t buffer[MAX_PATH * 2];
  DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, static_cast<DWORD>(std::size(buffer)));
  if (size == 0 || size >= std::size(buffer)) return std::nullopt;
  return narrow(std::wstring(buffer, size));
}

}  // namespace sonitag::fs
