/*
 * Maps system error numbers, I/O error kinds and library error kinds onto one set of failure
 * reasons, and builds the failure an operation reports. A library error that wraps an I/O error is
 * classified by the latter, and a system error number takes precedence over the I/O kind. The
 * system's number, call and path are added to a failure only when such a number exists.
 */
#include "util/failure.h"

#include <cerrno>

namespace sonitag {

namespace {

struct SystemReason {
  int number;
  FailureReason reason;
};

// In each row the bare name expands to its errno number, while the pasted one does not: EIO
// becomes the number beside FailureReason::sys_EIO.
constexpr SystemReason kSystemReasons[] = {
#define SONITAG_REASON_ROW(name) {name, FailureReason::sys_##name},
    SONITAG_SYSTEM_FAILURE_REASONS(SONITAG_REASON_ROW)
#undef SONITAG_REASON_ROW
};

// Indexed by the reason's numeric value, so the enumerators must keep this order, system reasons
// before library ones. The names carry no sys_ prefix: sys_EIO reads as "EIO".
constexpr const char* kNames[] = {
#define SONITAG_REASON_NAME(name) #name,
    SONITAG_SYSTEM_FAILURE_REASONS(SONITAG_REASON_NAME) SONITAG_LIBRARY_FAILURE_REASONS(SONITAG_REASON_NAME)
#undef SONITAG_REASON_NAME
};

FailureReason reason_of_number(int number) {
  for (const SystemReason& row : kSystemReasons) {
    if (row.number == number) return row.reason;
  }
  // Numbers without a row still count as a refusal by the system, only an unnamed one.
  return FailureReason::OS_ERROR;
}

}  // namespace

const char* reason_name(FailureReason reason) { return kNames[static_cast<size_t>(reason)]; }

FailureReason reason_of(const IoError& error) {
  if (error.os_error() != 0) return reason_of_number(error.os_error());
  switch (error.kind()) {
    case IoKind::invalid_input: return FailureReason::INVALID_PATH;
    case IoKind::invalid_data:
    case IoKind::unexpected_eof: return FailureReason::DAMAGED;
    case IoKind::write_zero: return FailureReason::sys_EIO;
    case IoKind::unsupported: return FailureReason::UNSUPPORTED;
    case IoKind::changed_during_save: return FailureReason::CHANGED_DURING_SAVE;
    case IoKind::unfinished_save: return FailureReason::UNFINISHED_SAVE;
    case IoKind::no_place_for_record: return FailureReason::NO_PLACE_FOR_RECORD;
    case IoKind::exiting: return FailureReason::EXITING;
    case IoKind::other:
    case IoKind::uncategorized: return FailureReason::OS_ERROR;
  }
  return FailureReason::OS_ERROR;
}

FailureReason reason_of(const LibError& error) {
  switch (error.kind()) {
    case LibErrorKind::unknown_container: return FailureReason::UNKNOWN_FORMAT;
    case LibErrorKind::oversized: return FailureReason::TOO_LARGE;
    case LibErrorKind::encode_failure:
    case LibErrorKind::tag_not_supported: return FailureReason::UNSUPPORTED;
    case LibErrorKind::bad_item_size:
    case LibErrorKind::decode_failure:
    case LibErrorKind::bad_picture:
    case LibErrorKind::not_a_tag:
    case LibErrorKind::id3v2_failure:
    case LibErrorKind::bad_atom:
    case LibErrorKind::ogg_page_failure: return FailureReason::DAMAGED;
    // An I/O failure that carries no I/O error has nothing to classify and is reported as a plain
    // EIO.
    case LibErrorKind::io_failure: return error.io_error() ? reason_of(*error.io_error()) : FailureReason::sys_EIO;
  }
  return FailureReason::DAMAGED;
}

OpFailure::OpFailure(std::string_view prefix, const IoError& error, const std::string& failed_path)
    : message(std::string(prefix) + error.text()), reason(reason_of(error)) {
  refused_by(error, failed_path);
}

OpFailure::OpFailure(std::string_view prefix, const LibError& error, const std::string& failed_path)
    : message(std::string(prefix) + error.text()), reason(reason_of(error)) {
  // Only a wrapped I/O error can name a system refusal; for other library errors the path is not
  // recorded.
  if (error.io_error()) refused_by(*error.io_error(), failed_path);
}

OpFailure& OpFailure::refused_by(const IoError& error, const std::string& failed_path) {
  // Zero means that the system refused nothing, so number, call and path are left as they were,
  // and the failure keeps just its message and reason.
  if (error.os_error() == 0) return *this;
  os_error = error.os_error();
  syscall = error.syscall();
  path = failed_path;
  return *this;
}

}  // namespace sonitag
