// Which writer a tag goes to, and the errors of the dispatch itself.
#include <gtest/gtest.h>

#include "containers/save_tag.h"
#include "test_support.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::repeated;

// The one item matters: a tag without items asks the writer to remove what is stored, as the
// Musepack test does, and not to write.
GenericTag titled(TagFormat format) {
  GenericTag tag(format);
  tag.push(TagItem::of_text(ItemKey::track_title, "T"));
  return tag;
}

// A save that succeeds gives a marker text, so a test that expects an error fails with a readable
// difference.
std::string error_text(const Result<Bytes>& result) { return result.ok() ? "<saved>" : result.error().text(); }

// Two errors are kept apart. Content that cannot be identified, an empty file included, fails
// before the format of the tag matters; a known container fails when it cannot take that format.
TEST(SaveTag, RefusesUnknownContainersAndUnsupportedFormats) {
  EXPECT_EQ(error_text(save_tag(titled(TagFormat::id3v2), bytes_of("not audio"))),
            "No format could be determined from the provided file");
  EXPECT_EQ(error_text(save_tag(titled(TagFormat::id3v2), {})), "No format could be determined from the provided file");
  const Bytes mpeg = bytes_of({0xFF, 0xFB, 0x90, 0}, repeated(100, 0));
  for (TagFormat format : {TagFormat::vorbis_comments, TagFormat::mp4_ilst, TagFormat::riff_info, TagFormat::aiff_text}) {
    EXPECT_EQ(error_text(save_tag(titled(format), mpeg)), "Attempted to write a tag to a format that does not support it");
  }
  const Bytes wavpack = bytes_of("wvpk", repeated(100, 0));
  EXPECT_EQ(error_text(save_tag(titled(TagFormat::id3v2), wavpack)),
            "Attempted to write a tag to a format that does not support it");
}

TEST(SaveTag, MusepackMayOnlyLoseItsId3v2Tag) {
  const Bytes musepack = bytes_of("MPCK", repeated(100, 0));
  EXPECT_EQ(error_text(save_tag(titled(TagFormat::id3v2), musepack)),
            "Attempted to write a tag to a format that does not support it");
  // An empty tag means removal, which is allowed here. With no ID3v2 tag to remove, the file must
  // come back unchanged.
  auto cleared = save_tag(GenericTag(TagFormat::id3v2), musepack);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, musepack);
}

TEST(SaveTag, Id3v1GoesToTheEndOfMpegFiles) {
  const Bytes mpeg = bytes_of({0xFF, 0xFB, 0x90, 0}, repeated(100, 0));
  auto saved = save_tag(titled(TagFormat::id3v1), mpeg);
  ASSERT_TRUE(saved.ok());
  // An ID3v1 tag has a fixed size of 128 bytes and is appended, so the old file must remain intact
  // as the beginning of the new one.
  EXPECT_EQ(saved->size(), mpeg.size() + 128);
  EXPECT_TRUE(std::equal(mpeg.begin(), mpeg.end(), saved->begin()));
}

}  // namespace
}  // namespace sonitag
