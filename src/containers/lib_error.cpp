/*
 * Builds the tag library's errors and composes their text. The factories store only the parts, and
 * text() adds the prefix of the kind when asked, so a message passed in must not carry that prefix
 * already.
 */
#include "containers/lib_error.h"

namespace sonitag {

LibError LibError::decode(std::optional<ContainerKind> kind, std::string description) {
  LibError e(LibErrorKind::decode_failure);
  e.container_ = kind;
  e.message_ = std::move(description);
  return e;
}

LibError LibError::encode(std::optional<ContainerKind> kind, std::string description) {
  LibError e(LibErrorKind::encode_failure);
  e.container_ = kind;
  e.message_ = std::move(description);
  return e;
}

LibError LibError::id3v2(std::string detail) { return with_message(LibErrorKind::id3v2_failure, std::move(detail)); }

// The message shows only for kinds whose case in text() uses it; with `oversized`, for example, it
// would be stored but not shown.
LibError LibError::with_message(LibErrorKind kind, std::string message) {
  LibError e(kind);
  e.message_ = std::move(message);
  return e;
}

// Keeps the whole IoError rather than its text, so callers can still get its number and kind from
// io_error().
LibError LibError::io(IoError error) {
  LibError e(LibErrorKind::io_failure);
  e.io_ = std::move(error);
  return e;
}

std::string LibError::text() const {
  switch (kind_) {
    case LibErrorKind::unknown_container: return "No format could be determined from the provided file";
    case LibErrorKind::oversized: return "Attempted to read/write an abnormally large amount of data";
    case LibErrorKind::bad_item_size:
      return "Encountered an invalid item size, either too big or too small to be valid";
    case LibErrorKind::decode_failure:
    case LibErrorKind::encode_failure:
      if (container_) return std::string(name_in_errors(*container_)) + ": " + message_;
      return message_;
    case LibErrorKind::bad_picture: return "Picture: Encountered invalid data";
    case LibErrorKind::tag_not_supported: return "Attempted to write a tag to a format that does not support it";
    case LibErrorKind::not_a_tag: return "Reading: Expected a tag, found invalid data";
    case LibErrorKind::id3v2_failure: return "ID3v2: " + message_;
    case LibErrorKind::bad_atom: return "MP4 Atom: " + message_;
    case LibErrorKind::ogg_page_failure: return message_;
    // An io_failure made by of() or with_message() holds no IoError, hence the fallback.
    case LibErrorKind::io_failure: return io_ ? io_->text() : std::string("other error");
  }
  // Every enumerator returns above, so only a value outside the enumeration gets here.
  return message_;
}

}  // namespace sonitag
