/*
 * Fixes the exact texts LibError produces. One table sets errors from the different factory
 * functions beside their full text, and the other checks the name that decoding errors put before
 * their message for each container kind. Both compare whole strings, so a change of wording,
 * capitals or punctuation shows up here.
 */
#include <gtest/gtest.h>

#include "containers/lib_error.h"

namespace sonitag {
namespace {

TEST(LibError, BuildsTheTextOfEveryKind) {
  // Some kinds have a fixed text, some put a prefix such as "MP4 Atom: " before the given message,
  // and ogg_page_failure passes its message on bare. Decoding errors take their prefix from the
  // container, so without one the message stands alone. An errno keeps its number in the text.
  const std::pair<LibError, const char*> rows[] = {
      {LibError::unknown_container(), "No format could be determined from the provided file"},
      {LibError::oversized(), "Attempted to read/write an abnormally large amount of data"},
      {LibError::tag_not_supported(), "Attempted to write a tag to a format that does not support it"},
      {LibError::of(LibErrorKind::bad_item_size),
       "Encountered an invalid item size, either too big or too small to be valid"},
      {LibError::of(LibErrorKind::bad_picture), "Picture: Encountered invalid data"},
      {LibError::of(LibErrorKind::not_a_tag), "Reading: Expected a tag, found invalid data"},
      {LibError::decode(ContainerKind::musepack, "Found incomplete APE tag"), "Mpc: Found incomplete APE tag"},
      {LibError::encode(ContainerKind::wavpack, "X"), "WavPack: X"},
      {LibError::decode(std::nullopt, "File missing magic signature"), "File missing magic signature"},
      {LibError::id3v2("Encountered a compressed ID3v2.2 tag"), "ID3v2: Encountered a compressed ID3v2.2 tag"},
      {LibError::with_message(LibErrorKind::bad_atom, "Data atom is too small"), "MP4 Atom: Data atom is too small"},
      {LibError::io(IoError::from_errno(2)), "No such file or directory (os error 2)"},
      {LibError::io(IoError::unexpected_eof()), "failed to fill whole buffer"},
      {LibError::with_message(LibErrorKind::ogg_page_failure, "Page has a segment count < 1"), "Page has a segment count < 1"},
      {LibError::io(IoError::of_kind(IoKind::unsupported)), "unsupported"},
  };
  for (const auto& [error, text] : rows) EXPECT_EQ(error.text(), text);
}

TEST(LibError, NamesEveryKindInDecodingErrors) {
  // The names are not simply the enumerators in capitals: musepack gives "Mpc" and true_audio
  // gives "Tta".
  const std::pair<ContainerKind, const char*> names[] = {
      {ContainerKind::aac, "Aac"},     {ContainerKind::aiff, "Aiff"},         {ContainerKind::ape, "Ape"},
      {ContainerKind::flac, "Flac"},   {ContainerKind::mpeg, "Mpeg"},         {ContainerKind::mp4, "Mp4"},
      {ContainerKind::musepack, "Mpc"}, {ContainerKind::opus, "Opus"},        {ContainerKind::vorbis, "Vorbis"},
      {ContainerKind::speex, "Speex"}, {ContainerKind::wav, "Wav"},           {ContainerKind::wavpack, "WavPack"},
      {ContainerKind::true_audio, "Tta"}, {ContainerKind::asf, "Asf"},
  };
  // When kContainerKindCount grows, this fails until the table has a row for the new kind.
  ASSERT_EQ(std::size(names), kContainerKindCount);
  for (const auto& [kind, name] : names) EXPECT_EQ(LibError::decode(kind, "D").text(), std::string(name) + ": D");
}

}  // namespace
}  // namespace sonitag
