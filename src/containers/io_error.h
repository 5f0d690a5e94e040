// Input and output errors: an operating-system error number, or a kind with a fixed message.
#pragma once

#include <string>

namespace sonitag {

enum class IoKind {
  not_found,
  permission_denied,
  connection_refused,
  connection_reset,
  host_unreachable,
  network_unreachable,
  connection_aborted,
  not_connected,
  addr_in_use,
  addr_not_available,
  network_down,
  broken_pipe,
  already_exists,
  would_block,
  not_a_directory,
  is_a_directory,
  directory_not_empty,
  read_only_filesystem,
  filesystem_loop,
  stale_network_file_handle,
  invalid_input,
  invalid_data,
  timed_out,
  write_zero,
  storage_full,
  not_seekable,
  quota_exceeded,
  file_too_large,
  resource_busy,
  executable_file_busy,
  deadlock,
  crosses_devices,
  too_many_links,
  invalid_filename,
  argument_list_too_long,
  interrupted,
  unsupported,
  unexpected_eof,
  out_of_memory,
  in_progress,
  other,
  uncategorized,
};

class IoError {
 public:
  // An operating-system error number; its text is the C library's message and " (os error N)".
  static IoError from_errno(int number);
  // A kind with a fixed message.
  static IoError with_message(IoKind kind, std::string message);
  // A kind without a message; its text is the kind's description.
  static IoError of_kind(IoKind kind);

  static IoError unexpected_eof() { return with_message(IoKind::unexpected_eof, "failed to fill whole buffer"); }
  static IoError write_zero() { return with_message(IoKind::write_zero, "failed to write whole buffer"); }
  static IoError nul_in_path() {
    return with_message(IoKind::invalid_input, "file name contained an unexpected NUL byte");
  }

  IoKind kind() const { return kind_; }
  int os_error() const { return os_error_; }
  std::string text() const;

 private:
  IoKind kind_ = IoKind::other;
  int os_error_ = 0;
  std::string message_;
};

const char* description_of(IoKind kind);

}  // namespace sonitag
