// AIFF and AIFF-C tags: the text chunks (timed comments included) and the big-endian ID3v2 chunk.
#include <gtest/gtest.h>

#include <algorithm>

#include "containers/aiff/aiff_file.h"
#include "containers/aiff/aiff_text.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"
#include "containers/iff/id3_chunk.h"
#include "iff_test_chunks.h"
#include "util/audio_input.h"
#include "util/save_audio.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::be_chunk;
using test::bytes_of;
using test::Item;
using test::items_of;
using test::repeated;
using test::read_set;

// Timed comments: a count, then a time stamp, a marker, a length and the text of each.
const Bytes kTimedComments = bytes_of({0, 1, 0xE7, 0x4E, 0x0C, 0xE2, 0, 0, 0, 5}, "timed", {0});

// The container kind is stated here, while read_set gets only the bytes.
Result<std::vector<GenericTag>> read_aiff(const Bytes& file) {
  SpanSource source(file);
  return test::read_tags(source, ContainerKind::aiff);
}

// EXPECT does not end the test, so a failed read or an empty list gives an empty tag instead of
// reaching into a missing one. The error text is asked for only when the check fails.
GenericTag only_tag(const Bytes& file) {
  auto tags = read_aiff(file);
  EXPECT_TRUE(tags.ok()) << tags.error().text();
  EXPECT_EQ(tags.ok() ? tags->size() : 0, 1u);
  return tags.ok() && !tags->empty() ? tags->front() : GenericTag(TagFormat::aiff_text);
}

// COMM and SSND give no items, and the two ANNO chunks stay two comments. Chunks without a key of
// their own keep their id as the native key: COMT as binary, "(c) " as text. The zero byte that
// ends AUTH is dropped, and the single byte E9 becomes U+00E9 in UTF-8.
TEST(AiffText, ReadsEveryTextChunkInFileOrder) {
  Bytes file = test::aiff({be_chunk("COMT", kTimedComments), be_chunk("NAME", bytes_of("Title")),
                           test::comm_chunk(), be_chunk("AUTH", bytes_of("Author", {0})),
                           be_chunk("(c) ", bytes_of("2024 Someone")), be_chunk("ANNO", bytes_of("one")),
                           be_chunk("ANNO", bytes_of("Caf\xE9")), test::ssnd_chunk()});
  GenericTag tag = only_tag(file);
  EXPECT_EQ(tag.format(), TagFormat::aiff_text);
  EXPECT_EQ(items_of(tag), (std::vector<Item>{{ItemKey::unknown, "COMT", "", kTimedComments},
                                              {ItemKey::track_title, "", "Title", {}},
                                              {ItemKey::track_artist, "", "Author", {}},
                                              {ItemKey::unknown, "(c) ", "2024 Someone", {}},
                                              {ItemKey::comment, "", "one", {}},
                                              {ItemKey::comment, "", "Caf\u00E9", {}}}));
}

// The items are pushed out of order on purpose: the chunks come out as COMT, NAME, AUTH, "(c) "
// and ANNO whatever the order of the items. Only the first title is written, while each comment
// gets an ANNO chunk.
TEST(AiffText, BuildsTheChunksInTheirOrder) {
  GenericTag tag(TagFormat::aiff_text);
  tag.push(TagItem::of_text(ItemKey::comment, "first"));
  tag.push(TagItem::of_text(ItemKey::track_artist, "Author"));
  tag.push(TagItem::of_text(ItemKey::track_title, "Odd"));
  tag.push(TagItem::of_text(ItemKey::track_title, "Second title"));
  tag.push(test::unknown_item("(c) ", ItemValue::of_text("C")));
  tag.push(test::unknown_item("COMT", ItemValue::of_binary(kTimedComments)));
  tag.push(TagItem::of_text(ItemKey::comment, "second"));
  // The chunks of odd length are spelled out to show their padding: "Odd" has size 3 and then a
  // zero byte that the size does not count.
  EXPECT_EQ(aiff::build_text_chunks(tag),
            bytes_of(be_chunk("COMT", kTimedComments), bytes_of("NAME", {0, 0, 0, 3}, "Odd", {0}),
                     be_chunk("AUTH", bytes_of("Author")), bytes_of("(c) ", {0, 0, 0, 1}, "C", {0}),
                     be_chunk("ANNO", bytes_of("first")), be_chunk("ANNO", bytes_of("second"))));
  // No items means no bytes at all, which is how a save with an empty tag removes the chunks.
  EXPECT_TRUE(aiff::build_text_chunks(GenericTag(TagFormat::aiff_text)).empty());
}

// A tag with a title alone, so that a save with it must drop each old text chunk of another kind.
GenericTag text_tag(std::string_view title) {
  GenericTag tag(TagFormat::aiff_text);
  tag.push(TagItem::of_text(ItemKey::track_title, std::string(title)));
  return tag;
}

// Old text chunks stand on both sides of the sound data, so the save has to remove the later ones
// too and not just overwrite the first.
TEST(AiffText, TheNewChunksTakeThePlaceOfTheFirstOldOne) {
  const Bytes ssnd = test::ssnd_chunk(100);
  Bytes file = test::aiff({test::comm_chunk(), be_chunk("NAME", bytes_of("Old")), be_chunk("ANNO", bytes_of("a")),
                           ssnd, be_chunk("AUTH", bytes_of("x"))});
  auto saved = aiff::save_tag(text_tag("New"), file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(*saved, test::aiff({test::comm_chunk(), be_chunk("NAME", bytes_of("New")), ssnd}));
  // The form's size leaves out its own id and size field, 8 bytes together.
  EXPECT_EQ(test::u32_at(*saved, 4, true), saved->size() - 8);
  // Saving the same tag again must change nothing, so repeated saves neither move chunks nor add
  // padding.
  EXPECT_EQ(*aiff::save_tag(text_tag("New"), *saved), *saved);
}

// The form type AIFC is used here to show that a save keeps it and does not write AIFF instead.
TEST(AiffText, AppendsChunksToAFileWithoutAndRemovesThemWhenEmpty) {
  const Bytes ssnd = test::ssnd_chunk(100);
  Bytes file = test::aiff({test::comm_chunk(), ssnd}, "AIFC");
  auto saved = aiff::save_tag(text_tag("New"), file);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, test::aiff({test::comm_chunk(), ssnd, be_chunk("NAME", bytes_of("New"))}, "AIFC"));
  // The form header takes 12 bytes and the COMM chunk 26, so the sound data starts at 38, where it
  // was before the save.
  EXPECT_EQ(test::find_bytes(*saved, ssnd), 38u);

  auto cleared = aiff::save_tag(GenericTag(TagFormat::aiff_text), *saved);
  ASSERT_TRUE(cleared.ok());
  // Clearing undoes the append to the byte, the form's size included.
  EXPECT_EQ(*cleared, file);
}

// The tag that was read is extended and saved, so the comments must pass through as an item of
// binary data, with their time stamps untouched.
TEST(AiffText, TimedCommentsSurviveASave) {
  Bytes file = test::aiff({be_chunk("COMT", kTimedComments), test::comm_chunk(), test::ssnd_chunk()});
  GenericTag tag = only_tag(file);
  tag.push(TagItem::of_text(ItemKey::track_title, "Added"));
  auto saved = aiff::save_tag(tag, file);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(test::chunk_data(*saved, aiff::kForm, "COMT"), kTimedComments);
  // COMT was the first old text chunk, so the new NAME goes in right behind it, ahead of COMM, and
  // not at the end.
  EXPECT_EQ(test::chunk_ids(*saved, aiff::kForm), (std::vector<std::string>{"COMT", "NAME", "COMM", "SSND"}));
}

// The chunk claims 99 bytes but holds three. The whole read fails, rather than giving a shortened
// comment that a later save would write back as if it were complete.
TEST(AiffText, RefusesATextChunkCutByTheEndOfTheFile) {
  Bytes file = test::aiff({test::comm_chunk(), test::ssnd_chunk(), test::chunk("ANNO", bytes_of("abc"), true, 99)});
  auto tags = read_aiff(file);
  ASSERT_FALSE(tags.ok());
  EXPECT_EQ(tags.error().text(), "Aiff: File has a tag with an invalid size");
}

// Unlike the text chunks, the new ID3 chunk does not take the old one's place: the old one goes
// and the new one is put at the end, behind ANNO, which stays.
TEST(AiffId3Chunk, ReplacesTheChunkWithBigEndianSizes) {
  const Bytes ssnd = test::ssnd_chunk(100);
  Bytes file = test::aiff({test::comm_chunk(), be_chunk("ID3 ", repeated(9, 1)), ssnd, be_chunk("ANNO", bytes_of("a"))});
  // 3 + 14 = 17 bytes, an odd length, so the chunk is written with size 17 and one zero byte after
  // it.
  const Bytes odd = bytes_of("ID3", repeated(14, 2));
  auto saved = iff::put_id3v2_chunk(odd, file, aiff::kForm);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(*saved, test::aiff({test::comm_chunk(), ssnd, be_chunk("ANNO", bytes_of("a")),
                                bytes_of("ID3 ", {0, 0, 0, 17}, odd, {0})}));
  EXPECT_EQ(*iff::put_id3v2_chunk(odd, *saved, aiff::kForm), *saved);
}

// The text chunks form one tag and the ID3 chunk another. The ID3 chunk comes first in this file,
// so its tag does too.
TEST(AiffTags, ReadsTheId3ChunkAndTheTextChunksInFileOrder) {
  Bytes file = test::aiff({test::comm_chunk(), test::ssnd_chunk(), be_chunk("ID3 ", test::id3_tag_bytes("Id3")),
                           be_chunk("NAME", bytes_of("Text"))});
  auto tags = read_aiff(file);
  ASSERT_TRUE(tags.ok());
  // An ASSERT, since the lines below index the list and must not run when it is shorter.
  ASSERT_EQ(tags->size(), 2u);
  EXPECT_EQ((*tags)[0].format(), TagFormat::id3v2);
  EXPECT_EQ(*(*tags)[0].first_text(ItemKey::track_title), "Id3");
  EXPECT_EQ(*(*tags)[1].first_text(ItemKey::track_title), "Text");
}

// The real files of three writers: every tag survives a save, saving twice gives the same bytes,
// and the sound data keeps its bytes.
class RealAiffFiles : public testing::TestWithParam<const char*> {};

TEST_P(RealAiffFiles, KeepEveryTagThroughASave) {
  Bytes file = test::read_file(test::fixture(GetParam()));
  AudioTagSet set = read_set(file);
  EXPECT_EQ(set.kind, ContainerKind::aiff);
  // The set goes back as it was read, so any difference found below comes from the save itself.
  auto saved = save_audio(set, file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(test::chunk_data(*saved, aiff::kForm, "SSND"), test::chunk_data(file, aiff::kForm, "SSND"));
  EXPECT_EQ(test::u32_at(*saved, 4, true), saved->size() - 8);
  AudioTagSet again = read_set(*saved);
  EXPECT_EQ(again.tags, set.tags);
  // The second save starts from what was read back from the first, so it also shows that the first
  // left nothing to tidy up.
  auto resaved = save_audio(again, *saved);
  ASSERT_TRUE(resaved.ok());
  EXPECT_EQ(*resaved, *saved);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealAiffFiles,
                         testing::Values("ffmpeg_text.aiff", "ffmpeg_text.aifc", "sox_comt_mutagen.aiff", "plain.aiff"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so the dot
                           // is replaced. The extension stays in the name, which keeps
                           // ffmpeg_text_aiff and ffmpeg_text_aifc apart.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// In both files the text chunks give the first tag and ID3v2 the second, so the same title can be
// checked in each tag of ffmpeg's file.
TEST(AiffTags, ReadsTheTagsOfFfmpegAndSox) {
  AudioTagSet ffmpeg = read_set(test::read_file(test::fixture("ffmpeg_text.aifc")));
  ASSERT_EQ(ffmpeg.tags.size(), 2u);
  EXPECT_EQ(items_of(ffmpeg.tags[0]), (std::vector<Item>{{ItemKey::track_title, "", "FF Title", {}},
                                                        {ItemKey::track_artist, "", "FF Author", {}},
                                                        {ItemKey::unknown, "(c) ", "FF Copyright", {}},
                                                        {ItemKey::comment, "", "FF comment", {}}}));
  // ffmpeg's tag header counts padding its chunk does not hold.
  EXPECT_EQ(*ffmpeg.tags[1].first_text(ItemKey::track_title), "FF Title");
  EXPECT_EQ(*ffmpeg.tags[1].first_text(ItemKey::album_title), "FF Album");

  AudioTagSet sox = read_set(test::read_file(test::fixture("sox_comt_mutagen.aiff")));
  ASSERT_EQ(sox.tags.size(), 2u);
  // The timed comments are the only text chunk in this file; its title is found in the second tag
  // alone.
  ASSERT_EQ(sox.tags[0].items().size(), 1u);
  EXPECT_EQ(sox.tags[0].items()[0].native_key, "COMT");
  EXPECT_EQ(*sox.tags[1].first_text(ItemKey::track_title), "Mutagen Title \u00E9");
}

}  // namespace
}  // namespace sonitag
