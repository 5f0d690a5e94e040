#include "containers/io_error.h"

#include <cerrno>
#include <system_error>

namespace sonitag {

namespace {

IoKind kind_of_errno(int number) {
  switch (number) {
    case ENOENT: return IoKind::not_found;
    case EPERM:
    case EACCES: return IoKind::permission_denied;
    case ECONNREFUSED: return IoKind::connection_refused;
    case ECONNRESET: return IoKind::connection_reset;
    case EHOSTUNREACH: return IoKind::host_unreachable;
    case ENETUNREACH: return IoKind::network_unreachable;
    case ECONNABORTED: return IoKind::connection_aborted;
    case ENOTCONN: return IoKind::not_connected;
    case EADDRINUSE: return IoKind::addr_in_use;
    case EADDRNOTAVAIL: return IoKind::addr_not_available;
    case ENETDOWN: return IoKind::network_down;
    case EPIPE: return IoKind::broken_pipe;
    case EEXIST: return IoKind::already_exists;
    case EAGAIN: return IoKind::would_block;
    case ENOTDIR: return IoKind::not_a_directory;
    case EISDIR: return IoKind::is_a_directory;
    case ENOTEMPTY: return IoKind::directory_not_empty;
    case EROFS: return IoKind::read_only_filesystem;
    case ELOOP: return IoKind::filesystem_loop;
#ifdef ESTALE  // not in every C library: Windows' has neither this nor EDQUOT
    case ESTALE: return IoKind::stale_network_file_handle;
#endif
    case EINVAL: return IoKind::invalid_input;
    case ETIMEDOUT: return IoKind::timed_out;
    case ENOSPC: return IoKind::storage_full;
    case ESPIPE: return IoKind::not_seekable;
#ifdef EDQUOT
    case EDQUOT: return IoKind::quota_exceeded;
#endif
    case EFBIG: return IoKind::file_too_large;
    case EBUSY: return IoKind::resource_busy;
    case ETXTBSY: return IoKind::executable_file_busy;
    case EDEADLK: return IoKind::deadlock;
    case EXDEV: return IoKind::crosses_devices;
    case EMLINK: return IoKind::too_many_links;
    case ENAMETOOLONG: return IoKind::invalid_filename;
    case E2BIG: return IoKind::argument_list_too_long;
    case EINTR: return IoKind::interrupted;
    case ENOSYS: return IoKind::unsupported;
    case ENOMEM: return IoKind::out_of_memory;
    case EINPROGRESS: return IoKind::in_progress;
    default: return IoKind::uncategorized;
  }
}

}  // namespace

IoError IoError::from_errno(int number) {
  IoError e;
  e.kind_ = kind_of_errno(number);
  e.os_error_ = number;
  return e;
}

IoError IoError::with_message(IoKind kind, std::string message) {
  IoError e;
  e.kind_ = kind;
  e.message_ = std::move(message);
  return e;
}

IoError IoError::of_kind(IoKind kind) {
  IoError e;
  e.kind_ = kind;
  return e;
}

std::string IoError::text() const {
  if (os_error_ != 0) {
    // The C library's message, as strerror gives it, without strerror's shared buffer.
    return std::generic_category().message(os_error_) + " (os error " + std::to_string(os_error_) + ")";
  }
  if (!message_.empty()) return message_;
  return description_of(kind_);
}

const char* description_of(IoKind kind) {
  switch (kind) {
    case IoKind::not_found: return "entity not found";
    case IoKind::permission_denied: return "permission denied";
    case IoKind::connection_refused: return "connection refused";
    case IoKind::connection_reset: return "connection reset";
    case IoKind::host_unreachable: return "host unreachable";
    case IoKind::network_unreachable: return "network unreachable";
    case IoKind::connection_aborted: return "connection aborted";
    case IoKind::not_connected: return "not connected";
    case IoKind::addr_in_use: return "address in use";
    case IoKind::addr_not_available: return "address not available";
    case IoKind::network_down: return "network down";
    case IoKind::broken_pipe: return "broken pipe";
    case IoKind::already_exists: return "entity already exists";
    case IoKind::would_block: return "operation would block";
    case IoKind::not_a_directory: return "not a directory";
    case IoKind::is_a_directory: return "is a directory";
    case IoKind::directory_not_empty: return "directory not empty";
    case IoKind::read_only_filesystem: return "read-only filesystem or storage medium";
    case IoKind::filesystem_loop: return "filesystem loop or indirection limit (e.g. symlink loop)";
    case IoKind::stale_network_file_handle: return "stale network file handle";
    case IoKind::invalid_input: return "invalid input parameter";
    case IoKind::invalid_data: return "invalid data";
    case IoKind::timed_out: return "timed out";
    case IoKind::write_zero: return "write zero";
    case IoKind::storage_full: return "no storage space";
    case IoKind::not_seekable: return "seek on unseekable file";
    case IoKind::quota_exceeded: return "quota exceeded";
    case IoKind::file_too_large: return "file too large";
    case IoKind::resource_busy: return "resource busy";
    case IoKind::executable_file_busy: return "executable file busy";
    case IoKind::deadlock: return "deadlock";
    case IoKind::crosses_devices: return "cross-device link or rename";
    case IoKind::too_many_links: return "too many links";
    case IoKind::invalid_filename: return "invalid filename";
    case IoKind::argument_list_too_long: return "argument list too long";
    case IoKind::interrupted: return "operation interrupted";
    case IoKind::unsupported: return "unsupported";
    case IoKind::unexpected_eof: return "unexpected end of file";
    case IoKind::out_of_memory: return "out of memory";
    case IoKind::in_progress: return "in progress";
    case IoKind::other: return "other error";
    case IoKind::uncategorized: return "uncategorized error";
  }
  return "other error";
}

}  // namespace sonitag
