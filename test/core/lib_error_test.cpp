#include <gtest/gtest.h>

#include "containers/lib_error.h"

namespace sonitag {
namespace {

TEST(LibError, BuildsTheTextOfEveryKind) {
  const std::pair<LibError, const char*> rows[] = {
      {LibError::unknown_container(), "No format could be determined from the provided file"},
      {LibError::oversized(), "Attempted to read/write an abnormally large amount of data"},
      {LibError::tag_not_supported(), "Attempted to write a tag to a format that does not support it"},
      {LibError::of(LibErrorKind::bad_item_size),
       "Encountered an invalid item size, either too big or too small to be valid"},
      {LibError::of(LibErrorKind::bad_picture), "Picture: Encountered invalid data"},
      {LibError::of(LibErrorKind::picture_not_writable), "Picture: attempted to write an unsupported picture"},
      {LibError::of(LibErrorKind::not_a_tag), "Reading: Expected a tag, found invalid data"},
      {LibError::of(LibErrorKind::format_failure), "an error occurred when formatting an argument"},
      {LibError::decode(ContainerKind::musepack, "Found incomplete APE tag"), "Mpc: Found incomplete APE tag"},
      {LibError::encode(ContainerKind::wavpack, "X"), "WavPack: X"},
      {LibError::decode(std::nullopt, "File missing magic signature"), "File missing magic signature"},
      {LibError::with_message(LibErrorKind::bad_text, "UTF-16 string has no BOM"), "Text decoding: UTF-16 string has no BOM"},
      {LibError::with_message(LibErrorKind::bad_timestamp, "Expected a separator"),
       "Encountered an invalid timestamp: Expected a separator"},
      {LibError::id3v2("Encountered a compressed ID3v2.2 tag"), "ID3v2: Encountered a compressed ID3v2.2 tag"},
      {LibError::with_message(LibErrorKind::bad_atom, "Data atom is too small"), "MP4 Atom: Data atom is too small"},
      {LibError::io(IoError::from_errno(2)), "No such file or directory (os error 2)"},
      {LibError::io(IoError::unexpected_eof()), "failed to fill whole buffer"},
      {LibError::io(IoError::of_kind(IoKind::storage_full)), "no storage space"},
  };
  for (const auto& [error, text] : rows) EXPECT_EQ(error.text(), text);
}

}  // namespace
}  // namespace sonitag
