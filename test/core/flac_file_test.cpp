// FLAC files: the metadata block walk, reading Vorbis comments and pictures, and rebuilding the
// blocks on save.
#include <gtest/gtest.h>

#include "containers/picture_block.h"
#include "containers/read_tag_set.h"
#include "containers/save_tag.h"
#include "containers/flac/flac_file.h"
#include "containers/vorbis/vorbis_comments.h"
#include "flac_test_support.h"
#include "counting_source.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::Block;
using test::bytes_of;
using test::comment_block;
using test::flac_stream;
using test::layout_of;
using test::repeated;
using test::stream_info;

constexpr uint8_t kSeekTable = 3;
const Bytes kAudio = bytes_of({0xFF, 0xF8, 0x69, 0x08}, repeated(300, 0x5A));

GenericTag read_comments(const Bytes& stream) {
  SpanSource source(stream);
  auto tags = test::read_tags(source, ContainerKind::flac);
  EXPECT_TRUE(tags.ok()) << (tags.ok() ? "" : tags.error().text());
  if (!tags.ok()) return GenericTag(TagFormat::vorbis_comments);
  for (GenericTag& tag : *tags) {
    if (tag.format() == TagFormat::vorbis_comments) return tag;
  }
  ADD_FAILURE() << "no Vorbis comments tag";
  return GenericTag(TagFormat::vorbis_comments);
}

// What a read of the stream steps over, in its tags and in its blocks.
ReadWarnings warnings_of(const Bytes& stream) {
  SpanSource source(stream);
  auto set = read_tag_set(source, ContainerKind::flac);
  EXPECT_TRUE(set.ok());
  return set.ok() ? set->warnings : ReadWarnings{};
}

std::string text_of(const Result<Bytes>& result) { return result.ok() ? "<saved>" : result.error().text(); }

// Saves, checks that the audio is untouched and that a second save changes nothing.
Bytes save_checked(const GenericTag& tag, const Bytes& stream) {
  auto saved = flac::save_tag(tag, stream);
  EXPECT_TRUE(saved.ok()) << text_of(saved);
  if (!saved.ok()) return {};
  EXPECT_EQ(layout_of(*saved).audio, layout_of(stream).audio);
  auto again = flac::save_tag(tag, *saved);
  EXPECT_TRUE(again.ok());
  if (again.ok()) {
    EXPECT_EQ(*again, *saved) << "saving again changes the file";
  }
  return *saved;
}

GenericTag titled(std::string title) {
  GenericTag tag(TagFormat::vorbis_comments);
  tag.push(TagItem::of_text(ItemKey::track_title, std::move(title)));
  return tag;
}

EmbeddedPicture picture_of(PictureKind kind, Bytes data) {
  return EmbeddedPicture{std::move(data), std::nullopt, PictureFormat::of(PictureFormat::Type::png), kind};
}

TEST(FlacRead, FieldsAndPicturesOfTheMetaflacFixture) {
  GenericTag tag = read_comments(test::read_file(test::fixture("flac_metaflac.flac")));
  ASSERT_EQ(tag.items().size(), 13u);
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), "Metaflac Title");
  EXPECT_EQ(*tag.first_text(ItemKey::track_artists), "Artist One, Artist Two");
  EXPECT_EQ(*tag.first_text(ItemKey::recording_date), "2003-05-06");
  EXPECT_EQ(*tag.first_text(ItemKey::track_total), "12");
  EXPECT_EQ(*tag.first_text(ItemKey::disc_total), "2");
  EXPECT_EQ(tag.items().back().native_key, "ISRC");
  EXPECT_EQ(tag.first(ItemKey::encoder_software), nullptr) << "the vendor string is no item";
  ASSERT_EQ(tag.pictures().size(), 2u);
  EXPECT_EQ(tag.pictures()[0].kind, kPictureFrontCover);
  EXPECT_EQ(tag.pictures()[0].description, "Front");
  EXPECT_EQ(tag.pictures()[0].data, test::read_file(test::fixture("cover.png")));
  EXPECT_EQ(tag.pictures()[1].kind, kPictureBackCover);
  EXPECT_EQ(tag.pictures()[1].format, PictureFormat::of(PictureFormat::Type::jpeg));
}

TEST(FlacRead, AliasesLowerCaseKeysAndPictureOrder) {
  GenericTag tag = read_comments(test::read_file(test::fixture("flac_mutagen.flac")));
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), "Mutagen Title \u00e9");
  EXPECT_EQ(*tag.first_text(ItemKey::track_artists), "Artist One, Artist Two");
  EXPECT_EQ(*tag.first_text(ItemKey::track_total), "9");
  EXPECT_EQ(*tag.first_text(ItemKey::disc_total), "3");
  // The picture of the comment field comes before the one of the PICTURE block.
  ASSERT_EQ(tag.pictures().size(), 2u);
  EXPECT_EQ(tag.pictures()[0].description, "Field back");
  EXPECT_EQ(tag.pictures()[1].description, "Block front");
}

TEST(FlacRead, PictureBlocksWithoutACommentBlockStillMakeATag) {
  GenericTag tag = read_comments(test::read_file(test::fixture("flac_pictures_only.flac")));
  EXPECT_TRUE(tag.items().empty());
  EXPECT_EQ(tag.pictures().size(), 2u);

  const Bytes bare_stream = flac_stream({stream_info()}, kAudio);
  SpanSource bare_source(bare_stream);
  auto bare = test::read_tags(bare_source, ContainerKind::flac);
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->empty()) << "neither comments nor pictures: no tag";
}

TEST(FlacRead, DamagedBlocksAreDropped) {
  // A picture block that does not decode is dropped; a comment count beyond the block ends the
  // fields where the bytes end.
  Bytes counted = comment_block("v", {"TITLE=kept"});
  counted[5 + 0] = 0xFF;  // the count's low byte: 255 fields declared, one present
  Bytes stream = flac_stream({stream_info(), {flac::kVorbisComment, counted}, {flac::kPicture, repeated(40, 0xFF)}}, kAudio);
  GenericTag tag = read_comments(stream);
  ASSERT_EQ(tag.items().size(), 1u);
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), "kept");
  EXPECT_TRUE(tag.pictures().empty());
  EXPECT_EQ(warnings_of(stream), (std::vector<ReadWarning>{{"Picture: Encountered invalid data", 4 + 38 + 4 + counted.size()}}));
  // A save keeps what was read and drops the picture that was not.
  EXPECT_EQ(layout_of(save_checked(tag, stream)).types, (std::vector<uint8_t>{0, 4, 1}));

  // A vendor string longer than its block leaves the block without fields.
  Bytes bad_vendor = comment_block("v", {"TITLE=lost"});
  bad_vendor[0] = 0x7F;
  EXPECT_TRUE(read_comments(flac_stream({stream_info(), {flac::kVorbisComment, bad_vendor}}, kAudio)).items().empty());
}

TEST(FlacRead, CommentBlocksAfterTheFirstAddTheirFields) {
  Bytes stream = flac_stream({stream_info(), {flac::kVorbisComment, comment_block("first", {"TITLE=T", "GENRE=G1"})},
                              {kSeekTable, repeated(18, 0)},
                              {flac::kVorbisComment, comment_block("second", {"ARTIST=A", "GENRE=G2"})}},
                             kAudio);
  GenericTag tag = read_comments(stream);
  EXPECT_EQ(tag.items(), (std::vector<TagItem>{TagItem::of_text(ItemKey::track_title, "T"), TagItem::of_text(ItemKey::genre, "G1"),
                                               TagItem::of_text(ItemKey::track_artist, "A"), TagItem::of_text(ItemKey::genre, "G2")}));
  const uint64_t second_block = 4 + 38 + 4 + comment_block("first", {"TITLE=T", "GENRE=G1"}).size() + 22;
  EXPECT_EQ(warnings_of(stream), (std::vector<ReadWarning>{
                                     {"Flac: Streams are only allowed one Vorbis Comments block per stream", second_block}}));

  // A save leaves one block, with every field read and the first block's vendor string.
  Bytes saved = save_checked(tag, stream);
  test::FlacLayout layout = layout_of(saved);
  EXPECT_EQ(layout.types, (std::vector<uint8_t>{0, 4, 3, 1}));
  EXPECT_EQ(layout.bodies[1], comment_block("first", {"TITLE=T", "GENRE=G1", "ARTIST=A", "GENRE=G2"}));
  EXPECT_EQ(layout.audio, kAudio);
}

// A block whose header says one length and whose content another is read by its content where
// a block or the audio follows the content and nothing sensible follows the declared length.
TEST(FlacRead, ContentDecidesWhereALengthLeadsNowhere) {
  const Bytes comments = comment_block("v", {"TITLE=By content", "ARTIST=Someone"});
  const Bytes picture = *encode_picture_block(picture_of(kPictureFrontCover, bytes_of("png bytes")));
  struct Case {
    const char* name;
    Bytes stream;
    size_t block;  // the index of the block whose length is wrong
    int change;    // what is added to its length
  };
  const Case cases[] = {
      {"comment block too short, padding after", flac_stream({stream_info(), {flac::kVorbisComment, comments}, {flac::kPadding, repeated(8, 0)}}, kAudio), 1, -12},
      {"comment block too long, last", flac_stream({stream_info(), {flac::kVorbisComment, comments}}, kAudio), 1, 40},
      {"comment block too short, last", flac_stream({stream_info(), {flac::kVorbisComment, comments}}, kAudio), 1, -3},
      {"picture block too short", flac_stream({stream_info(), {flac::kVorbisComment, comments}, {flac::kPicture, picture}}, kAudio), 2, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = c.stream;
    // The header of the block: after "fLaC" and the blocks before it.
    size_t header = 4;
    for (size_t i = 0; i < c.block; ++i) header += 4 + (stream[header + 1] << 16 | stream[header + 2] << 8 | stream[header + 3]);
    uint32_t length = static_cast<uint32_t>((stream[header + 1] << 16 | stream[header + 2] << 8 | stream[header + 3]) + c.change);
    stream[header + 1] = static_cast<uint8_t>(length >> 16);
    stream[header + 2] = static_cast<uint8_t>(length >> 8);
    stream[header + 3] = static_cast<uint8_t>(length);

    GenericTag tag = read_comments(stream);
    ASSERT_NE(tag.first_text(ItemKey::track_artist), nullptr);
    EXPECT_EQ(*tag.first_text(ItemKey::track_artist), "Someone");
    EXPECT_EQ(tag.pictures().size(), c.block == 2 ? 1u : 0u);
    EXPECT_EQ(warnings_of(stream), (std::vector<ReadWarning>{{"Flac: Found a metadata block whose length disagrees with its content", header}}));
    EXPECT_EQ(layout_of(stream).audio, kAudio);
    Bytes saved = save_checked(tag, stream);
    EXPECT_EQ(layout_of(saved).audio, kAudio);
    EXPECT_EQ(read_comments(saved).items(), tag.items());
  }
}

struct BrokenStream {
  const char* name;
  Bytes stream;
  const char* text;
};

class FlacBroken : public testing::TestWithParam<BrokenStream> {};

TEST_P(FlacBroken, IsRefusedByReadingAndSaving) {
  const BrokenStream& c = GetParam();
  SpanSource source(c.stream);
  auto read = test::read_tags(source, ContainerKind::flac);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), c.text);
  EXPECT_EQ(text_of(flac::save_tag(titled("T"), c.stream)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FlacBroken,
    testing::Values(
        BrokenStream{"no_marker", bytes_of("fLaX", repeated(40, 0)), "Flac: File missing \"fLaC\" stream marker"},
        BrokenStream{"no_blocks", bytes_of("fLaC"), "Flac: File missing mandatory STREAMINFO block"},
        BrokenStream{"first_block_not_streaminfo", flac_stream({{flac::kPadding, repeated(34, 0)}}, kAudio),
                     "Flac: File missing mandatory STREAMINFO block"},
        BrokenStream{"short_streaminfo", flac_stream({{flac::kStreamInfo, repeated(17, 0)}}, kAudio),
                     "Flac: File has an invalid STREAMINFO block size (< 18)"},
        BrokenStream{"streaminfo_beyond_file", bytes_of("fLaC", {0x80, 0, 0, 34}, repeated(20, 0x11)),
                     "failed to fill whole buffer"}),
    [](const testing::TestParamInfo<BrokenStream>& info) { return std::string(info.param.name); });

// A stream whose metadata cannot be walked to its end reads as far as it can be, with a warning
// where the walk stopped; a save, which could not tell the audio from the blocks, is refused.
class FlacStopped : public testing::TestWithParam<BrokenStream> {};

TEST_P(FlacStopped, ReadsTheBlocksBeforeAndRefusesSaves) {
  const BrokenStream& c = GetParam();
  GenericTag tag = read_comments(c.stream);
  ASSERT_NE(tag.first_text(ItemKey::track_title), nullptr);
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), "before");
  EXPECT_EQ(warnings_of(c.stream), (std::vector<ReadWarning>{{c.text, 4 + 38 + 4 + comment_block("v", {"TITLE=before"}).size()}}));
  EXPECT_EQ(text_of(flac::save_tag(titled("T"), c.stream)), c.text);
}

// STREAMINFO, a comment block that is not the last, then the block the walk stops at.
Bytes stopped_at(const Bytes& block) {
  Bytes stream = flac_stream({stream_info(), {flac::kVorbisComment, comment_block("v", {"TITLE=before"})}}, {});
  stream[4 + 38] &= static_cast<uint8_t>(~flac::kLastBlockFlag);
  return bytes_of(stream, block);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FlacStopped,
    testing::Values(
        BrokenStream{"block_length_beyond_file", stopped_at(bytes_of({kSeekTable, 0x10, 0, 0}, repeated(18, 0))),
                     "failed to fill whole buffer"},
        BrokenStream{"truncated_block_header", stopped_at(bytes_of({0x04, 0x00})), "failed to fill whole buffer"},
        // A SEEKTABLE says nothing of its own end: one whose length leads into the middle of
        // something else cannot be passed.
        BrokenStream{"length_leading_nowhere", stopped_at(bytes_of({kSeekTable, 0, 0, 4}, repeated(18, 0), kAudio)),
                     "Flac: Found a metadata block of an invalid length"}),
    [](const testing::TestParamInfo<BrokenStream>& info) { return std::string(info.param.name); });

// Right after STREAMINFO, a header of the invalid type or a second STREAMINFO leaves where the
// audio begins unknown: the stream reads with STREAMINFO alone, and a save, whose new blocks would
// go in front of that header and end where no block can follow, is refused.
TEST(FlacWalk, StopsAfterStreamInfoAtAHeaderNoBlockCanHave) {
  const std::string why = "Flac: Found a metadata block of an invalid length";
  for (uint8_t type : {uint8_t{127}, uint8_t{flac::kStreamInfo}}) {
    SCOPED_TRACE(static_cast<int>(type));
    Bytes stream = flac_stream({stream_info(), {type, {}}}, kAudio);
    EXPECT_EQ(layout_of(stream).types, std::vector<uint8_t>{flac::kStreamInfo});
    EXPECT_EQ(warnings_of(stream), (std::vector<ReadWarning>{{why, 4 + 38}}));
    EXPECT_EQ(text_of(flac::save_tag(titled("T"), stream)), why);
    EXPECT_EQ(text_of(flac::save_tag(GenericTag(TagFormat::vorbis_comments), stream)), why);
  }
}

TEST(FlacSave, PaddingRules) {
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    std::vector<uint8_t> expected_types;
    size_t last_padding_size;
  };
  const Block seek{kSeekTable, repeated(18, 0)};
  const Block comments{flac::kVorbisComment, comment_block("vendor", {"TITLE=old"})};
  const Case cases[] = {
      {"no padding: 1024 bytes are added", {stream_info(), seek}, {0, 4, 3, 1}, 1024},
      {"a last padding block is kept as it is", {stream_info(), comments, {flac::kPadding, repeated(77, 0)}}, {0, 4, 1}, 77},
      {"padding before the end goes",
       {stream_info(), {flac::kPadding, repeated(50, 0)}, seek, {flac::kPadding, repeated(9, 0)}},
       {0, 4, 3, 1},
       9},
      {"the comment block as last block",
       {stream_info(), seek, {flac::kPadding, repeated(50, 0)}, comments},
       {0, 3, 4, 1},
       1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes saved = save_checked(titled("new"), flac_stream(c.blocks, kAudio));
    test::FlacLayout layout = layout_of(saved);
    EXPECT_EQ(layout.types, c.expected_types);
    EXPECT_EQ(layout.bodies.back(), repeated(c.last_padding_size, 0));
  }
}

TEST(FlacSave, NewBlocksTakeThePlaceOfTheFirstBlockRemoved) {
  const Block seek{kSeekTable, repeated(18, 0)};
  Bytes picture_body = *encode_picture_block(picture_of(kPictureBackCover, bytes_of("old picture")));
  Bytes stream = flac_stream({stream_info(), seek, {flac::kPicture, picture_body}, {2, bytes_of("appl")},
                              {flac::kVorbisComment, comment_block("vendor", {})}, {flac::kPadding, repeated(10, 0)}},
                             kAudio);
  GenericTag tag = titled("T");
  tag.pictures().push_back(picture_of(kPictureFrontCover, bytes_of("front")));
  tag.pictures().push_back(picture_of(kPictureBackCover, bytes_of("back")));
  test::FlacLayout layout = layout_of(save_checked(tag, stream));
  EXPECT_EQ(layout.types, (std::vector<uint8_t>{0, 3, 4, 6, 6, 2, 1}));
  EXPECT_EQ(decode_picture_block(layout.bodies[3])->data, bytes_of("front"));
  EXPECT_EQ(decode_picture_block(layout.bodies[4])->data, bytes_of("back"));

  // Without a block to remove, they follow STREAMINFO.
  Bytes plain = flac_stream({stream_info(), seek}, kAudio);
  EXPECT_EQ(layout_of(save_checked(tag, plain)).types, (std::vector<uint8_t>{0, 4, 6, 6, 3, 1}));
}

TEST(FlacSave, TheCommentBlockHoldsTheFieldsAndKeepsTheVendor) {
  Bytes stream = flac_stream({stream_info(), {flac::kVorbisComment, comment_block("Old vendor", {"title=x", "X-CUSTOM=kept"})}}, kAudio);
  GenericTag tag = read_comments(stream);
  tag.set_item(ItemKey::track_title, "New");
  tag.pictures().push_back(picture_of(kPictureFrontCover, bytes_of("front")));
  test::FlacLayout layout = layout_of(save_checked(tag, stream));
  ASSERT_EQ(layout.types, (std::vector<uint8_t>{0, 4, 6, 1}));
  // No picture field, no ENCODER field: exactly the items.
  EXPECT_EQ(layout.bodies[1], comment_block("Old vendor", {"X-CUSTOM=kept", "TITLE=New"}));
}

TEST(FlacSave, VendorWithoutACommentBlockComesFromTheEncoderItem) {
  Bytes stream = flac_stream({stream_info()}, kAudio);
  GenericTag tag = titled("T");
  EXPECT_EQ(layout_of(save_checked(tag, stream)).bodies[1], comment_block("", {"TITLE=T"}));
  tag.push(TagItem::of_text(ItemKey::encoder_software, "My encoder"));
  EXPECT_EQ(layout_of(save_checked(tag, stream)).bodies[1], comment_block("My encoder", {"TITLE=T", "ENCODER=My encoder"}));

  // A vendor string that is not UTF-8 is not kept.
  Bytes bad_vendor = flac_stream({stream_info(), {flac::kVorbisComment, comment_block("\xFF\xFE", {})}}, kAudio);
  EXPECT_EQ(layout_of(save_checked(titled("T"), bad_vendor)).bodies[1], comment_block("", {"TITLE=T"}));
}

TEST(FlacSave, AnEmptiedTagLeavesNoCommentBlockAndNoPictures) {
  Bytes fixture = test::read_file(test::fixture("flac_metaflac.flac"));
  Bytes cleared = save_checked(GenericTag(TagFormat::vorbis_comments), fixture);
  EXPECT_EQ(layout_of(cleared).types, (std::vector<uint8_t>{0, 3, 1}));
  SpanSource source(cleared);
  EXPECT_TRUE(test::read_tags(source, ContainerKind::flac)->empty());

  // Binary items make no field, so they alone make no comment block either.
  GenericTag binary(TagFormat::vorbis_comments);
  TagItem item;
  item.native_key = "BLOB";
  item.value = ItemValue::of_binary(bytes_of("x"));
  binary.push(item);
  EXPECT_EQ(layout_of(save_checked(binary, fixture)).types, (std::vector<uint8_t>{0, 3, 1}));
}

TEST(FlacSave, RewritingTheFixturesKeepsEveryFieldAndPicture) {
  for (const char* name : {"flac_metaflac.flac", "flac_mutagen.flac", "flac_no_padding.flac", "ffmpeg.flac"}) {
    SCOPED_TRACE(name);
    Bytes fixture = test::read_file(test::fixture(name));
    GenericTag tag = read_comments(fixture);
    Bytes saved = save_checked(tag, fixture);
    EXPECT_EQ(read_comments(saved), tag);
  }
}

TEST(FlacSave, APictureTooLongForABlockIsRefused) {
  GenericTag tag = titled("T");
  tag.pictures().push_back(picture_of(kPictureFrontCover, Bytes(flac::kLargestBlock, 0)));
  EXPECT_EQ(text_of(flac::save_tag(tag, flac_stream({stream_info()}, kAudio))),
            "Attempted to read/write an abnormally large amount of data");
}

TEST(FlacSave, ThroughSaveTagTheFileIsIdentifiedFirst) {
  Bytes stream = flac_stream({stream_info()}, kAudio);
  auto saved = save_tag(titled("T"), stream);
  ASSERT_TRUE(saved.ok());
  SpanSource source(*saved);
  auto set = read_tag_set(source, ContainerKind::flac);
  ASSERT_TRUE(set.ok());
  ASSERT_EQ(set->tags.size(), 1u);
  EXPECT_EQ(*set->tags[0].first_text(ItemKey::track_title), "T");
}

TEST(FlacRead, OnlyTheMetadataBlocksAreRead) {
  Bytes comments = comment_block("v", {"TITLE=T"});
  Bytes stream = flac_stream({stream_info(), {kSeekTable, repeated(18 * 100, 0)}, {flac::kVorbisComment, comments},
                              {flac::kPadding, repeated(4096, 0)}},
                             repeated(4 << 20, 0x5A));
  SpanSource memory(stream);
  test::CountingSource source(memory);
  auto tags = test::read_tags(source, ContainerKind::flac);
  ASSERT_TRUE(tags.ok());
  // A look for an ID3v2 header, the marker, four block headers, the comment block and the two
  // bytes after the last block, where an audio frame's sync should be; skipped blocks are not read.
  EXPECT_LE(source.bytes_read(), 10 + 4 + 4 * 4 + comments.size() + 2);
}

}  // namespace
}  // namespace sonitag
