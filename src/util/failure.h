// Why an operation failed, as a program switches on it: the message the caller reads, a reason
// from one table, and, where the operating system refused, its error number, the call and the
// path, as Node's own file errors carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "containers/io_error.h"
#include "containers/lib_error.h"

namespace sonitag {

// The reasons: the system's error names first, then the library's own. A system reason is
// `sys_` and the name in C++ (the names are the C library's macros), the name alone in JavaScript.
#define SONITAG_SYSTEM_FAILURE_REASONS(X)                                                              \
  X(ENOENT) X(EACCES) X(EPERM) X(EISDIR) X(ENOTDIR) X(ELOOP) X(ENAMETOOLONG) X(EROFS) X(ENOSPC)     \
  X(EIO) X(EBUSY) X(EAGAIN) X(EMFILE) X(ENFILE) X(EFBIG) X(EINVAL) X(EXDEV) X(EEXIST) X(ENXIO)      \
  X(ENODEV) X(ENOMEM) X(ENOLCK) X(ENOSYS)
#define SONITAG_LIBRARY_FAILURE_REASONS(X)                                                             \
  X(OS_ERROR)             /* another error of the operating system */                              \
  X(INVALID_PATH)         /* a path with a NUL character */                                        \
  X(UNKNOWN_FORMAT)       /* no container kind the library knows */                                \
  X(DAMAGED)              /* tags or headers that cannot be read */                                \
  X(TOO_LARGE)            /* a tag, value or file larger than its format can hold */               \
  X(UNSUPPORTED)          /* what the format cannot store, or the file system cannot do */         \
  X(CHANGED_DURING_SAVE)  /* another program changed the file while it was saved */                \
  X(UNFINISHED_SAVE)      /* a killed save's change waits, and this user may not finish it */      \
  X(NO_PLACE_FOR_RECORD)  /* no directory may hold the record a write in place needs */            \
  X(EXITING)              /* the process is exiting */                                             \
  X(INTERNAL)             /* a fault inside the library */

enum class FailureReason : uint8_t {
#define SONITAG_SYSTEM_REASON_ENUM(name) sys_##name,
#define SONITAG_REASON_ENUM(name) name,
  SONITAG_SYSTEM_FAILURE_REASONS(SONITAG_SYSTEM_REASON_ENUM) SONITAG_LIBRARY_FAILURE_REASONS(SONITAG_REASON_ENUM)
#undef SONITAG_SYSTEM_REASON_ENUM
#undef SONITAG_REASON_ENUM
};

// The reason's name, as JavaScript sees it: "ENOENT", "UNKNOWN_FORMAT".
const char* reason_name(FailureReason reason);
FailureReason reason_of(const IoError& error);
FailureReason reason_of(const LibError& error);

struct OpFailure {
  std::string message;
  FailureReason reason = FailureReason::INTERNAL;
  // Where the operating system refused: its error number, the call, and the path of the call.
  int os_error = 0;
  const char* syscall = nullptr;
  std::string path;

  OpFailure(std::string text, FailureReason why) : message(std::move(text)), reason(why) {}
  // `prefix` and the error's text, with its reason, number and call; `path` where the system refused.
  OpFailure(std::string_view prefix, const IoError& error, const std::string& failed_path = {});
  OpFailure(std::string_view prefix, const LibError& error, const std::string& failed_path = {});

  // The system's number, call and `failed_path`, where `error` is the system's refusal.
  OpFailure& refused_by(const IoError& error, const std::string& failed_path);

  bool operator==(std::string_view text) const { return message == text; }
};

inline std::ostream& operator<<(std::ostream& out, const OpFailure& failure) { return out << failure.message; }

}  // namespace sonitag
