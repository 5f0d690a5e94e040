// Errors of the tag library. Every message a caller can see is built by LibError::text().
#pragma once

#include <optional>
#include <string>

#include "containers/container_kind.h"
#include "containers/io_error.h"
#include "containers/result.h"

namespace sonitag {

// The kinds of error the library raises.
enum class LibErrorKind {
  unknown_container,
  oversized,
  bad_item_size,
  decode_failure,
  encode_failure,
  bad_picture,
  tag_not_supported,
  not_a_tag,
  id3v2_failure,
  bad_atom,
  ogg_page_failure,
  io_failure,
};

class LibError {
 public:
  static LibError of(LibErrorKind kind) { return LibError(kind); }
  static LibError unknown_container() { return LibError(LibErrorKind::unknown_container); }
  static LibError oversized() { return LibError(LibErrorKind::oversized); }
  static LibError tag_not_supported() { return LibError(LibErrorKind::tag_not_supported); }
  // A structural problem of a container: "<Kind>: <description>", or the description alone.
  static LibError decode(std::optional<ContainerKind> kind, std::string description);
  static LibError encode(std::optional<ContainerKind> kind, std::string description);
  // `detail` is the text after "ID3v2: ".
  static LibError id3v2(std::string detail);
  // A message after the fixed prefix of its kind: bad_atom, ogg_page_failure.
  static LibError with_message(LibErrorKind kind, std::string message);
  static LibError io(IoError error);

  LibErrorKind kind() const { return kind_; }
  const std::optional<IoError>& io_error() const { return io_; }
  std::string text() const;

 private:
  explicit LibError(LibErrorKind kind) : kind_(kind) {}

  LibErrorKind kind_;
  std::optional<ContainerKind> container_;
  std::string message_;
  std::optional<IoError> io_;
};

template <class T>
using Result = Expected<T, LibError>;
using Status = Expected<void, LibError>;

}  // namespace sonitag
