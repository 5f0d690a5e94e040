#include "containers/io_error.h"

#include <system_error>

namespace sonitag {

IoError IoError::from_errno(int number) {
  IoError e;
  e.kind_ = IoKind::uncategorized;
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
    case IoKind::invalid_input: return "invalid input parameter";
    case IoKind::invalid_data: return "invalid data";
    case IoKind::permission_denied: return "permission denied";
    case IoKind::write_zero: return "write zero";
    case IoKind::interrupted: return "operation interrupted";
    case IoKind::unsupported: return "unsupported";
    case IoKind::unexpected_eof: return "unexpected end of file";
    case IoKind::other: return "other error";
    case IoKind::uncategorized: return "uncategorized error";
  }
  return "other error";
}

}  // namespace sonitag
