/*
 * Builds input and output errors and turns them into text. Each factory fills only the fields its
 * sort of error needs, and text() tells from them which sort it has: an error number comes first,
 * then a message, then the kind's description.
 */
#include "containers/io_error.h"

#include <system_error>

namespace sonitag {

// A `number` of 0 counts as no number in text(), which then falls back to the kind's description.
IoError IoError::from_errno(int number, const char* syscall) {
  IoError e;
  e.kind_ = IoKind::uncategorized;
  e.os_error_ = number;
  e.syscall_ = syscall;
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
  // Without a default case, compilers that warn of unhandled enumerators point out a new kind
  // here.
  switch (kind) {
    case IoKind::invalid_input: return "invalid input parameter";
    case IoKind::invalid_data: return "invalid data";
    case IoKind::write_zero: return "write zero";
    case IoKind::changed_during_save: return "the file was changed by another program during the save";
    case IoKind::unfinished_save: return "an earlier save of this file did not finish";
    case IoKind::no_place_for_record: return "no place may hold the record of a write in place";
    case IoKind::exiting: return "process is exiting";
    case IoKind::unsupported: return "unsupported";
    case IoKind::unexpected_eof: return "unexpected end of file";
    case IoKind::other: return "other error";
    case IoKind::uncategorized: return "uncategorized error";
  }
  return "other error";
}

}  // namespace sonitag
