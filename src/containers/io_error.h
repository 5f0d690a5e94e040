// Input and output errors: an operating-system error number, or a kind with a fixed message.
#pragma once

#include <string>

namespace sonitag {

// The kinds of the errors that the library and the operations raise themselves. An error of the
// operating system has its number instead, and the kind `uncategorized`.
enum class IoKind {
  invalid_input,
  invalid_data,
  write_zero,
  unsupported,
  unexpected_eof,
  changed_during_save,  // another program changed the file while a save ran
  unfinished_save,      // a killed save's change waits, and this user may not finish it
  no_place_for_record,  // no directory may hold the record of a write in place
  exiting,              // the process is exiting
  other,
  uncategorized,
};

class IoError {
 public:
  // An operating-system error number; its text is the C library's message and " (os error N)".
  // `syscall` names the call that failed ("open", "pwrite"), a string that outlives the error.
  static IoError from_errno(int number, const char* syscall = nullptr);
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
  const char* syscall() const { return syscall_; }
  std::string text() const;

 private:
  IoKind kind_ = IoKind::other;
  int os_error_ = 0;
  const char* syscall_ = nullptr;
  std::string message_;
};

const char* description_of(IoKind kind);

}  // namespace sonitag
