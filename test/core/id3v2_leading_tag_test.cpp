// The tag at the start of a file: finding it, reading only it, replacing or removing it.
#include <gtest/gtest.h>

#include "id3v2_test_util.h"
#include "counting_source.h"
#include "saved_bytes.h"

namespace sonitag::id3v2::testing {
namespace {

// Does not begin with "ID3", so a file made of this alone has no leading tag.
const Bytes kAudio = {0xFF, 0xFB, 0x90, 0x64, 1, 2, 3, 4, 5};
// Thirty bytes of padding follow the frame, so the tag is longer than its frames and a replacement
// has to take the padding out too.
const Bytes kTag = tag_bytes(4, frame_v24("TIT2", text_body(3, "Old")), 0, 30);

struct SizeCase {
  std::string name;
  Bytes bytes;
  // Without a value there is no usable tag header at the offset, which is not an error.
  std::optional<uint64_t> size;
};

class Id3v2TagSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Id3v2TagSize, CountsHeaderBodyAndFooter) {
  Bytes file = bytes_of({GetParam().bytes, kAudio});
  SpanSource source(file);
  Result<std::optional<uint64_t>> size = tag_size_at(source, 0);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(*size, GetParam().size);
}

// The size bytes hold seven bits each: 01 7F is 1 * 128 + 127 = 255, to which the header adds 10.
// A footer adds another 10, but only in version 2.4. A byte such as 0x85 has its top bit set, so
// the header is not taken for a tag.
INSTANTIATE_TEST_SUITE_P(
    Headers, Id3v2TagSize,
    ::testing::Values(SizeCase{"v24", bytes("ID3\x04\0\0\0\0\x01\x7F"s), 10 + 255},
                      SizeCase{"v24_footer", bytes("ID3\x04\0\x10\0\0\0\x05"s), 10 + 5 + 10},
                      SizeCase{"v23_flag_0x10_is_no_footer", bytes("ID3\x03\0\x10\0\0\0\x05"s), 10 + 5},
                      SizeCase{"v22_compressed_still_has_a_size", bytes("ID3\x02\0\x40\0\0\0\x05"s), 10 + 5},
                      SizeCase{"bad_version", bytes("ID3\x05\0\0\0\0\0\x05"s), std::nullopt},
                      SizeCase{"not_synchsafe", bytes("ID3\x04\0\0\0\0\0\x85"s), std::nullopt},
                      SizeCase{"no_magic", bytes("ID4\x04\0\0\0\0\0\x05"s), std::nullopt},
                      SizeCase{"nothing", {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(Id3v2TagSize, LooksAtTheGivenOffsetOnly) {
  Bytes file = bytes_of({kAudio, kTag});
  SpanSource source(file);
  EXPECT_EQ(*tag_size_at(source, kAudio.size()), std::optional<uint64_t>(kTag.size()));
  EXPECT_EQ(*tag_size_at(source, 0), std::nullopt);
  // Only five bytes are left there, too few for a header, and that counts as no tag instead of a
  // failed read.
  EXPECT_EQ(*tag_size_at(source, file.size() - 5), std::nullopt);
}

TEST(Id3v2LeadingTag, ReadsOnlyTheTagBytes) {
  Bytes file = bytes_of({kTag, Bytes(100000, 0x55)});
  SpanSource inner(file);
  test::CountingSource source(inner);
  Result<std::optional<LeadingTag>> tag = read_leading_tag(source);
  ASSERT_TRUE(tag.ok() && tag->has_value());
  EXPECT_EQ(texts_of((*tag)->tag, ItemKey::track_title), std::vector<std::string>{"Old"});
  EXPECT_EQ((*tag)->size, kTag.size());
  // The header is read once to learn the size and again as part of the whole tag; the 100000 bytes
  // behind it are not touched.
  EXPECT_EQ(source.bytes_read(), kHeaderSize + kTag.size());
}

TEST(Id3v2LeadingTag, FileWithoutTagHasNone) {
  // A tag behind the audio is not a leading one, and the bare letters "ID3" are too short for a
  // header.
  for (const Bytes& file : {kAudio, bytes_of({kAudio, kTag}), Bytes{'I', 'D', '3'}}) {
    SpanSource source(file);
    Result<std::optional<LeadingTag>> tag = read_leading_tag(source);
    ASSERT_TRUE(tag.ok());
    EXPECT_FALSE(tag->has_value());
  }
}

// A tag with nothing but padding differs from no tag: the caller gets a value whose item list is
// empty.
TEST(Id3v2LeadingTag, EmptyTagIsATag) {
  Bytes file = bytes_of({tag_bytes(3, {}, 0, 1024), kAudio});
  SpanSource source(file);
  Result<std::optional<LeadingTag>> tag = read_leading_tag(source);
  ASSERT_TRUE(tag.ok() && tag->has_value());
  EXPECT_TRUE((*tag)->tag.empty());
}

// A file that starts with "ID3" but whose tag cannot be read, and the expected error text.
struct RefusedCase {
  std::string name;
  Bytes file;
  std::string text;
};

class Id3v2LeadingTagRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Id3v2LeadingTagRefused, FailsWithItsText) {
  SpanSource inner(GetParam().file);
  test::CountingSource source(inner);
  Result<std::optional<LeadingTag>> tag = read_leading_tag(source);
  ASSERT_FALSE(tag.ok());
  EXPECT_EQ(tag.error().text(), GetParam().text);
  // Nothing beyond the header was read for a tag that cannot be read.
  EXPECT_EQ(source.bytes_read(), std::min<uint64_t>(kHeaderSize, GetParam().file.size()));
}

// Unlike tag_size_at, which reports no tag for a bad version or size, read_leading_tag fails on
// them. A compressed version 2.2 tag has a size but is refused here as well. The truncated tag
// lacks one byte, which shows from the declared size and the file's length.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Id3v2LeadingTagRefused,
    ::testing::Values(
        // 2^28 - 1 bytes declared, a few present.
        RefusedCase{"size_beyond_file", bytes_of({bytes("ID3\x04\0\0\x7F\x7F\x7F\x7F"s), kAudio}), "failed to fill whole buffer"},
        RefusedCase{"truncated_tag", Bytes(kTag.begin(), kTag.end() - 1), "failed to fill whole buffer"},
        RefusedCase{"bad_version", bytes("ID3\x05\x01\0\0\0\0\0"s),
                    "ID3v2: Found an invalid version (v5.1), expected any major revision in: (2, 3, 4)"},
        RefusedCase{"version_1", bytes("ID3\x01\0\0\0\0\0\0"s),
                    "ID3v2: Found an invalid version (v1.0), expected any major revision in: (2, 3, 4)"},
        RefusedCase{"size_not_synchsafe", bytes("ID3\x04\0\0\0\0\0\x80"s), "Reading: Expected a tag, found invalid data"},
        RefusedCase{"compressed_v22", bytes("ID3\x02\0\x40\0\0\0\0"s), "ID3v2: Encountered a compressed ID3v2.2 tag"}),
    [](const auto& info) { return info.param.name; });

TEST(Id3v2LeadingTag, ReplacesOnlyTheFirstTagAtTheStart) {
  Bytes new_tag = build_ok(tag_of({text_item(ItemKey::track_title, "New")}));
  // Ten bytes of header, four of padding and ten of footer. All 24 have to go, or the footer would
  // be left in front of the audio.
  Bytes footer_tag = bytes_of({tag_bytes(4, {}, 0x10, 4), bytes("3DI\x04\0\x10\0\0\0\x04"s)});
  struct Case {
    Bytes file;
    Bytes tag;
    Bytes expected;
  };
  // An empty tag means removal, which leaves a file without a leading tag unchanged. With two tags
  // in a row only the first goes, and a tag behind the audio stays.
  std::vector<Case> cases = {
      {bytes_of({kTag, kAudio}), new_tag, bytes_of({new_tag, kAudio})},
      {bytes_of({kTag, kAudio}), {}, kAudio},
      {kAudio, new_tag, bytes_of({new_tag, kAudio})},
      {kAudio, {}, kAudio},
      {bytes_of({kTag, kTag, kAudio}), {}, bytes_of({kTag, kAudio})},
      {bytes_of({footer_tag, kAudio}), new_tag, bytes_of({new_tag, kAudio})},
      {bytes_of({kAudio, kTag}), {}, bytes_of({kAudio, kTag})},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Result<Bytes> replaced = replace_leading_tag(cases[i].tag, cases[i].file);
    ASSERT_TRUE(replaced.ok()) << i;
    EXPECT_EQ(*replaced, cases[i].expected) << i;
  }
}

TEST(Id3v2LeadingTag, RefusesToReplaceATagLongerThanTheFile) {
  // Declares 127 * 128 + 127 = 16383 bytes after the header, while the file has 9, so there is no
  // telling where the audio starts.
  Bytes file = bytes_of({bytes("ID3\x04\0\0\0\0\x7F\x7F"s), kAudio});
  EXPECT_FALSE(replace_leading_tag({}, file).ok());
}

}  // namespace
}  // namespace sonitag::id3v2::testing
