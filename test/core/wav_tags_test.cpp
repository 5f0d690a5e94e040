// WAV tags: the RIFF INFO list (reading, building, its place in the file) and the ID3v2 chunk.
#include <gtest/gtest.h>

#include "containers/container_table.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"
#include "containers/iff/id3_chunk.h"
#include "containers/wav/riff_info.h"
#include "containers/wav/wav_file.h"
#include "containers/save_tag.h"
#include "iff_test_chunks.h"
#include "util/audio_input.h"
#include "util/save_audio.h"
#include "counting_source.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::Item;
using test::items_of;
using test::le_chunk;
using test::repeated;

// Adds no NUL of its own: a test that wants one after the text puts it into the value, where the
// item's size counts it.
Bytes info_item(std::string_view id, const Bytes& value) { return le_chunk(id, value); }
// The size of the list covers the type "INFO" and the items with their headers.
Bytes info_list(const std::vector<Bytes>& items) {
  Bytes data = bytes_of("INFO");
  for (const Bytes& item : items) data.insert(data.end(), item.begin(), item.end());
  return le_chunk("LIST", data);
}

// A success gives a marker text, so a comparison with an expected message fails readably instead
// of asking a good result for its error.
std::string error_text(const Result<GenericTag>& result) { return result.ok() ? "<read>" : result.error().text(); }
std::string error_text(const Result<Bytes>& result) { return result.ok() ? "<saved>" : result.error().text(); }

TEST(RiffInfo, ReadsItemsWithTheirPadBytesAndKeepsUnknownOnes) {
  // The two accented values are five bytes long, so a pad byte that their sizes leave out comes
  // before the next item. E9 alone is not valid UTF-8 and is read as a single-byte character,
  // while C3 A9 is read as UTF-8; both give the same letter.
  Bytes list = info_list({info_item("INAM", bytes_of("Title", {0})), info_item("IART", bytes_of("Caf\xE9", {0})),
                          info_item("ITRK", bytes_of("4", {0})), info_item("IFRM", bytes_of("9", {0})),
                          info_item("ISFT", bytes_of("Lavf", {0, 0})), info_item("ICMT", bytes_of("caf\xC3\xA9")),
                          info_item("IPRT", bytes_of("5", {0}))});
  // The parser starts at the list type, so the eight bytes of "LIST" and its size are cut off
  // first.
  auto tag = wav::parse_info_list(ByteView(list).subspan(8));
  ASSERT_TRUE(tag.ok()) << tag.error().text();
  // ITRK and IPRT both map to the track number and neither replaces the other: "4" and "5" stay as
  // two items. ISFT has no mapping and is kept under its own identifier.
  EXPECT_EQ(items_of(*tag), (std::vector<Item>{{ItemKey::track_title, "", "Title"},
                                               {ItemKey::track_artist, "", "Caf\u00E9"},
                                               {ItemKey::track_number, "", "4"},
                                               {ItemKey::track_total, "", "9"},
                                               {ItemKey::unknown, "ISFT", "Lavf"},
                                               {ItemKey::comment, "", "caf\u00E9"},
                                               {ItemKey::track_number, "", "5"}}));
}

TEST(RiffInfo, ReadsTheLastItemWithoutItsPadByteAndIgnoresZeroFill) {
  // The value of three bytes needs a pad byte, which the first list ends without. In the second,
  // twelve zeros follow the pad byte: enough for an item header with an identifier of zeros, which
  // must not become an item.
  const Bytes cases[] = {
      bytes_of("INFO", "INAM", {3, 0, 0, 0}, "abc"),
      bytes_of("INFO", "INAM", {3, 0, 0, 0}, "abc", {0}, repeated(12, 0)),
  };
  for (const Bytes& list : cases) {
    auto tag = wav::parse_info_list(list);
    ASSERT_TRUE(tag.ok()) << tag.error().text();
    EXPECT_EQ(items_of(*tag), (std::vector<Item>{{ItemKey::track_title, "", "abc"}}));
  }
}

// Three bytes cannot hold the four-character list type.
TEST(RiffInfo, RefusesAListTooShortForItsType) { EXPECT_EQ(error_text(wav::parse_info_list(bytes_of("INF"))), "Wav: Invalid LIST chunk size"); }

// An item whose identifier is junk is skipped by its size; one whose value runs past the list ends
// the items. Each is a warning at the item, counted from where the list lies.
TEST(RiffInfo, StepsOverDamagedItems) {
  const Bytes before = bytes_of("IART", {2, 0, 0, 0}, "a", {0});
  // The first two rows declare more than the three bytes left; 0xFFFFFFFF would also wrap a 32-bit
  // sum of offset and size. In the third, the junk item takes 8 + 1 bytes and a pad byte, and INAM
  // is found only if that pad byte is skipped too.
  const std::tuple<Bytes, std::vector<Item>, const char*> rows[] = {
      {bytes_of("INAM", {9, 0, 0, 0}, "abc"), {{ItemKey::track_artist, "", "a"}}, "Wav: Failed to read RIFF INFO item value"},
      {bytes_of("INAM", {0xFF, 0xFF, 0xFF, 0xFF}, "abc"), {{ItemKey::track_artist, "", "a"}},
       "Wav: Failed to read RIFF INFO item value"},
      {bytes_of({'I', 0, 'A', 'M'}, {1, 0, 0, 0}, "a", {0}, "INAM", {2, 0, 0, 0}, "t", {0}),
       {{ItemKey::track_artist, "", "a"}, {ItemKey::track_title, "", "t"}}, "Wav: RIFF INFO item key contains invalid characters"},
  };
  for (const auto& [items, expected, text] : rows) {
    SCOPED_TRACE(text);
    auto tag = wav::parse_info_list(bytes_of("INFO", before, items), 100);
    ASSERT_TRUE(tag.ok());
    EXPECT_EQ(items_of(*tag), expected);
    // The good item takes 8 + 2 = 10 bytes after the four of "INFO", so the damaged one is at 100
    // + 4 + 10 = 114.
    EXPECT_EQ(tag->warnings(), (std::vector<ReadWarning>{{text, 100 + 4 + before.size()}}));
  }
}

TEST(RiffInfo, BuildsEvenItemsUnderTheirIdentifiers) {
  GenericTag tag(TagFormat::riff_info);
  tag.push(TagItem::of_text(ItemKey::track_title, "Even"));
  tag.push(TagItem::of_text(ItemKey::track_artist, "Odd"));
  // An item with empty text is not written, so no IPRD or other identifier for the album appears
  // below.
  tag.push(TagItem::of_text(ItemKey::album_title, ""));
  tag.push(test::unknown_item("ISFT", ItemValue::of_text("x")));
  tag.push(TagItem::of_text(ItemKey::track_total, "12"));
  auto list = wav::build_info_list(tag);
  ASSERT_TRUE(list.ok());
  // An item's size counts the closing NUL but not the pad byte: "Even" is 5 and gets one, "Odd" is
  // 4 and needs none. The list's size does count pad bytes: 4 + 14 + 12 + 10 + 12 = 52.
  EXPECT_EQ(*list, bytes_of("LIST", {52, 0, 0, 0}, "INFO", bytes_of("INAM", {5, 0, 0, 0}, "Even", {0, 0}),
                            bytes_of("IART", {4, 0, 0, 0}, "Odd", {0}), bytes_of("ISFT", {2, 0, 0, 0}, "x", {0}),
                            bytes_of("IFRM", {3, 0, 0, 0}, "12", {0, 0})));

  // Without items there are no bytes at all, not a list holding only its type; the saves below
  // rely on this to remove the chunk.
  EXPECT_TRUE(wav::build_info_list(GenericTag(TagFormat::riff_info))->empty());
  // An identifier is four characters. One that does not fit fails the whole build, though the
  // other items are good.
  tag.push(test::unknown_item("TOOLONG", ItemValue::of_text("x")));
  EXPECT_EQ(error_text(wav::build_info_list(tag)), "Wav: Invalid item key found in RIFF INFO");
}

GenericTag info_tag(std::string_view title) {
  GenericTag tag(TagFormat::riff_info);
  tag.push(TagItem::of_text(ItemKey::track_title, std::string(title)));
  return tag;
}

// The audio chunk of a saved file holds the same bytes, at the offset given.
void expect_audio_at(const Bytes& saved, const Bytes& data, size_t offset) {
  EXPECT_EQ(test::find_bytes(saved, data), offset);
}

TEST(WavRiffInfo, ReplacesTheListInPlace) {
  const Bytes data = test::data_chunk(100);
  const Bytes old_list = info_list({info_item("INAM", bytes_of("Old", {0}))});
  Bytes file = test::wav({test::fmt_chunk(), old_list, data});
  auto saved = wav::save_tag(info_tag("New"), file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(*saved, test::wav({test::fmt_chunk(), info_list({info_item("INAM", bytes_of("New", {0}))}), data}));
  // Saving the same tag again must change nothing, or files would grow or shift with each save.
  EXPECT_EQ(*wav::save_tag(info_tag("New"), *saved), *saved);
}

TEST(WavRiffInfo, AppendsAListAfterTheLastChunkAndRemovesAnEmptyOne) {
  const Bytes data = test::data_chunk(100);
  Bytes file = test::wav({test::fmt_chunk(), data});
  auto saved = wav::save_tag(info_tag("New"), file);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, test::wav({test::fmt_chunk(), data, info_list({info_item("INAM", bytes_of("New", {0}))})}));
  // The RIFF header takes 12 bytes and the format chunk 24, so the audio stays at 36 and the new
  // list comes after it.
  expect_audio_at(*saved, data, 36);
  EXPECT_EQ(*wav::save_tag(info_tag("New"), *saved), *saved);

  // A tag without items removes the chunk, and the RIFF size goes back with it: the result is the
  // first file byte for byte.
  auto cleared = wav::save_tag(GenericTag(TagFormat::riff_info), *saved);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, file);
}

TEST(WavRiffInfo, OnlyTheFirstInfoListIsReplaced) {
  // Also a LIST chunk, but of the type "adtl". The list to replace must be chosen by its type,
  // since taking the first LIST by its identifier would destroy the cue labels.
  const Bytes adtl = le_chunk("LIST", bytes_of("adtl", le_chunk("labl", bytes_of({1, 0, 0, 0}, "cue", {0}))));
  const Bytes second = info_list({info_item("INAM", bytes_of("Second", {0, 0}))});
  Bytes file = test::wav({test::fmt_chunk(), adtl, info_list({info_item("INAM", bytes_of("First", {0}))}),
                          test::data_chunk(10), second});
  auto saved = wav::save_tag(info_tag("New"), file);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, test::wav({test::fmt_chunk(), adtl, info_list({info_item("INAM", bytes_of("New", {0}))}),
                               test::data_chunk(10), second}));
}

TEST(WavRiffInfo, RefusesListChunksWithInvalidSizes) {
  // The first list has two bytes, too few for its type. The second declares 4000 bytes but the
  // file ends after eight.
  const Bytes rows[] = {
      test::wav({test::fmt_chunk(), le_chunk("LIST", bytes_of("IN")), test::data_chunk(8)}),
      test::wav({test::fmt_chunk(), test::data_chunk(8), test::chunk("LIST", bytes_of("INFO", "INAM"), false, 4000)}),
  };
  for (const Bytes& file : rows) {
    SpanSource source(file);
    auto tags = test::read_tags(source, ContainerKind::wav);
    ASSERT_FALSE(tags.ok());
    EXPECT_EQ(tags.error().text(), "Wav: Invalid LIST chunk size");
    // A save refuses with the same text as a read, so a list whose extent is not known is not
    // replaced.
    EXPECT_EQ(error_text(wav::save_tag(info_tag("T"), file)), "Wav: Invalid LIST chunk size");
  }
}

TEST(WavId3Chunk, MovesTheTagToTheEndWithItsPadByte) {
  const Bytes data = test::data_chunk(100);
  // The content is no ID3v2 tag, so the old chunk can only be recognised by its identifier, here
  // in lower case. The new one is written as "ID3 ".
  Bytes file = test::wav({test::fmt_chunk(), le_chunk("id3 ", repeated(33, 7)), data});
  const Bytes odd = bytes_of("ID3", repeated(20, 1));
  auto saved = iff::put_id3v2_chunk(odd, file, wav::kForm);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  // The tag is 3 + 20 = 23 bytes. The chunk says 23, and the pad byte after it is counted only in
  // the RIFF size.
  EXPECT_EQ(*saved, test::wav({test::fmt_chunk(), data, bytes_of("ID3 ", {23, 0, 0, 0}, odd, {0})}));
  EXPECT_EQ(test::u32_at(*saved, 4, false), saved->size() - 8);
  EXPECT_EQ(*iff::put_id3v2_chunk(odd, *saved, wav::kForm), *saved);

  // Empty tag bytes mean removal: the chunk goes with its header and pad byte.
  auto cleared = iff::put_id3v2_chunk({}, *saved, wav::kForm);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, test::wav({test::fmt_chunk(), data}));
}

TEST(WavId3Chunk, RemovesEveryId3ChunkSoTheNewTagIsTheOneRead) {
  const Bytes data = test::data_chunk(10);
  // One chunk stands before the audio and one after it, in both spellings. If either stayed, a
  // reader could find the old tag.
  Bytes file = test::wav({test::fmt_chunk(), le_chunk("id3 ", repeated(4, 1)), data, le_chunk("ID3 ", repeated(6, 2))});
  auto saved = iff::put_id3v2_chunk(bytes_of("ID3tag"), file, wav::kForm);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(test::chunk_ids(*saved, wav::kForm), (std::vector<std::string>{"fmt ", "data", "ID3 "}));
}

TEST(WavId3Chunk, AppendsAfterADataChunkCutShort) {
  // Both sizes are 0xFFFFFFFF, and the 11 bytes of audio end the file without a pad byte. Before
  // the tag is appended, the data chunk must get the size 11 and its pad byte, or the new chunk
  // would count as audio.
  Bytes file = test::wav({test::fmt_chunk(), test::chunk("data", test::audio(11), false, 0xFFFFFFFF, false)}, 0xFFFFFFFF);
  auto saved = iff::put_id3v2_chunk(bytes_of("ID3tag"), file, wav::kForm);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, test::wav({test::fmt_chunk(), le_chunk("data", test::audio(11)), le_chunk("ID3 ", bytes_of("ID3tag"))}));
}

// The tags a WAV file reads as, through the whole reading path.
std::vector<GenericTag> read_wav(const Bytes& file) {
  SpanSource source(file);
  auto set = read_audio(source);
  EXPECT_TRUE(set.ok());
  // ASSERT cannot be used in a function that returns a value, so a failed read is reported above
  // and gives no tags; callers then fail on the number of tags.
  if (!set.ok()) return {};
  EXPECT_EQ(set->kind, ContainerKind::wav);
  return set->tags;
}

// A recorder or a pipe leaves the sizes of the data chunk and of the RIFF container at 0 or
// 0xFFFFFFFF: the samples run to the end of the file, as players play them. A save that appends a
// chunk after them first gives the data chunk the size of its samples.
TEST(WavStreamed, TheDataChunkRunsToTheEndAndASaveGivesItItsSize) {
  // An odd number of bytes tests two things: the last byte makes no whole frame, and a chunk
  // appended after the audio needs a pad byte before it.
  const Bytes samples = test::audio(1001);
  const Bytes tag = test::id3_tag_bytes("Streamed");
  for (uint32_t data_size : {0u, 0xFFFFFFFFu}) {
    // Without a given size the RIFF header gets the right one, so an open data chunk must be
    // recognised by its own size alone. The trace shows this case as 1.
    for (std::optional<uint32_t> riff_size : {std::optional<uint32_t>(0), std::optional<uint32_t>(0xFFFFFFFF), std::optional<uint32_t>()}) {
      SCOPED_TRACE(std::to_string(data_size) + " " + std::to_string(riff_size.value_or(1)));
      Bytes file = test::wav({test::fmt_chunk(), le_chunk("ID3 ", tag), test::chunk("data", samples, false, data_size, false)},
                             riff_size);
      SpanSource source(file);
      auto layout = iff::read_layout(source, wav::kForm);
      ASSERT_TRUE(layout.ok());
      const iff::Chunk* data = layout->first("data");
      ASSERT_NE(data, nullptr);
      // The chunk is marked open and its size is the number of bytes really there, not the 0 or
      // 0xFFFFFFFF of the header.
      EXPECT_TRUE(data->open);
      EXPECT_EQ(data->data_size, samples.size());
      auto audio = read_audio_properties(source, ContainerKind::wav);
      ASSERT_TRUE(audio.ok());
      EXPECT_EQ(audio->duration_ms, std::optional<double>(500.0 / 8000 * 1000));  // 500 whole 2-byte frames
      ASSERT_EQ(read_wav(file).size(), 1u);

      const Bytes new_tag = test::id3_tag_bytes("New");
      auto saved = iff::put_id3v2_chunk(new_tag, file, wav::kForm);
      ASSERT_TRUE(saved.ok()) << saved.error().text();
      // The old tag in front of the audio is gone and the new one follows it. The data chunk now
      // says 1001 and is padded, which lets a reader step over it to the tag.
      EXPECT_EQ(*saved, test::wav({test::fmt_chunk(), le_chunk("data", samples), le_chunk("ID3 ", new_tag)}));

      // Without a chunk after them, the samples stay as they were, size and all.
      auto cleared = iff::put_id3v2_chunk({}, file, wav::kForm);
      ASSERT_TRUE(cleared.ok());
      // The first 12 bytes are left out because they hold the RIFF size, which the test does not
      // fix here.
      EXPECT_EQ(Bytes(cleared->begin() + 12, cleared->end()), bytes_of(test::fmt_chunk(), test::chunk("data", samples, false, data_size, false)));
    }
  }
  // An empty data chunk before another chunk is empty.
  Bytes empty = test::wav({test::fmt_chunk(), le_chunk("data", {}), le_chunk("LIST", bytes_of("INFO"))});
  SpanSource source(empty);
  auto layout = iff::read_layout(source, wav::kForm);
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(layout->first("data")->data_size, 0u);
  EXPECT_FALSE(layout->first("data")->open);
  EXPECT_NE(layout->first("LIST"), nullptr);
}

TEST(WavTags, ReadsBothTagsInFileOrder) {
  // The tags come in the order of their chunks, not in a fixed order of formats; a file with the
  // list first gives the INFO tag first.
  Bytes file = test::wav({test::fmt_chunk(), le_chunk("ID3 ", test::id3_tag_bytes("Id3 title")), test::data_chunk(10),
                          info_list({info_item("INAM", bytes_of("Info title", {0, 0}))})});
  std::vector<GenericTag> tags = read_wav(file);
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].format(), TagFormat::id3v2);
  EXPECT_EQ(*tags[0].first_text(ItemKey::track_title), "Id3 title");
  EXPECT_EQ(tags[1].format(), TagFormat::riff_info);
  EXPECT_EQ(*tags[1].first_text(ItemKey::track_title), "Info title");
}

TEST(WavTags, ReadsATagThatDeclaresMoreThanItsChunkHolds) {
  Bytes tag = test::id3_tag_bytes("Cut");
  // The header counts the padding, the chunk ends after the frames.
  tag.resize(tag.size() - id3v2::kPaddingSize + 10);
  Bytes file = test::wav({test::fmt_chunk(), test::data_chunk(10), le_chunk("ID3 ", tag)});
  std::vector<GenericTag> tags = read_wav(file);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(*tags[0].first_text(ItemKey::track_title), "Cut");
}

TEST(WavTags, AnId3ChunkCutByTheEndOfTheFileIsRefused) {
  // Here the chunk itself claims 5000 bytes and runs past the end of the file. Unlike a tag that
  // is longer than its whole chunk, this is an error.
  Bytes file = test::wav({test::fmt_chunk(), test::data_chunk(10), test::chunk("ID3 ", test::id3_tag_bytes("T"), false, 5000)});
  SpanSource source(file);
  auto tags = test::read_tags(source, ContainerKind::wav);
  ASSERT_FALSE(tags.ok());
  EXPECT_EQ(tags.error().text(), "Wav: File has a tag with an invalid size");
}

TEST(WavTags, ReadingNeverTouchesTheAudio) {
  const Bytes tag = test::id3_tag_bytes("T");
  const Bytes list = info_list({info_item("INAM", bytes_of("T", {0}))});
  // With a megabyte of audio, reading any part of the data chunk would break the exact count
  // below.
  Bytes file = test::wav({test::fmt_chunk(), test::data_chunk(1 << 20), le_chunk("ID3 ", tag), list});
  SpanSource memory(file);
  test::CountingSource source(memory);
  auto tags = test::read_tags(source, ContainerKind::wav);
  ASSERT_TRUE(tags.ok());
  EXPECT_EQ(tags->size(), 2u);
  // The container header, four chunk headers, the list type, and the data of the two tag chunks.
  EXPECT_EQ(source.bytes_read(), 12 + 4 * 8 + 4 + (list.size() - 8) + tag.size());
}

TEST(WavTags, SavingTheFileTwiceGivesTheSameBytes) {
  const Bytes data = test::data_chunk(200);
  Bytes file = test::wav({test::fmt_chunk(), le_chunk("id3 ", test::id3_tag_bytes("Old")), data,
                          info_list({info_item("INAM", bytes_of("Info", {0, 0})), info_item("ISFT", bytes_of("sox", {0}))})});
  SpanSource source(file);
  auto set = read_audio(source);
  ASSERT_TRUE(set.ok());
  ASSERT_NE(set->find(TagFormat::id3v2), nullptr);
  set->find(TagFormat::id3v2)->set_item(ItemKey::track_title, "New");
  auto saved = save_audio(*set, file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  // The INFO list is replaced where it stands, but the ID3v2 chunk is taken from before the audio
  // and put at the end, under the upper-case identifier.
  EXPECT_EQ(test::chunk_ids(*saved, wav::kForm), (std::vector<std::string>{"fmt ", "data", "LIST", "ID3 "}));
  EXPECT_EQ(test::chunk_data(*saved, wav::kForm, "data"), test::audio(200));

  std::vector<GenericTag> again = read_wav(*saved);
  // The chunk has moved, so the two tags have changed places: INFO now comes first and the changed
  // ID3v2 tag second.
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(*again[1].first_text(ItemKey::track_title), "New");
  EXPECT_EQ(items_of(again[0]), (std::vector<Item>{{ItemKey::track_title, "", "Info"}, {ItemKey::unknown, "ISFT", "sox"}}));
  // Saves what was read back, not the first set, so that reading and writing together must lose
  // nothing and move nothing further.
  auto resaved = save_audio(AudioTagSet{ContainerKind::wav, again, {}}, *saved);
  ASSERT_TRUE(resaved.ok());
  EXPECT_EQ(*resaved, *saved);
}

TEST(WavTags, RealFilesKeepTheirInfoListAndMoveTheirId3Chunk) {
  Bytes file = test::read_file(test::fixture("mutagen_id3_before_data.wav"));
  std::vector<GenericTag> tags = read_wav(file);
  ASSERT_EQ(tags.size(), 2u);
  // ICOP and ISFT have no mapping here and are kept as unknown items under their identifiers,
  // which is how a save can write them again.
  EXPECT_EQ(items_of(tags[0]), (std::vector<Item>{{ItemKey::track_artist, "", "FF Artist"},
                                                  {ItemKey::comment, "", "FF comment"},
                                                  {ItemKey::unknown, "ICOP", "FF Copyright"},
                                                  {ItemKey::recording_date, "", "2010"},
                                                  {ItemKey::genre, "", "Jazz"},
                                                  {ItemKey::track_title, "", "FF Title"},
                                                  {ItemKey::album_title, "", "FF Album"},
                                                  {ItemKey::track_number, "", "3"},
                                                  {ItemKey::unknown, "ISFT", "Lavf59.27.100"}}));
  EXPECT_EQ(*tags[1].first_text(ItemKey::track_title), "Mutagen Title \u00E9");
  EXPECT_EQ(tags[1].pictures().size(), 1u);

  auto saved = save_audio(AudioTagSet{ContainerKind::wav, tags, {}}, file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  // The list stays before the audio, and only the ID3v2 chunk moves behind it.
  EXPECT_EQ(test::chunk_ids(*saved, wav::kForm), (std::vector<std::string>{"fmt ", "LIST", "data", "ID3 "}));
  EXPECT_EQ(test::chunk_data(*saved, wav::kForm, "data"), test::chunk_data(file, wav::kForm, "data"));
  // The list came before the ID3v2 chunk already, so the move leaves the order of the tags alone
  // and the two sets can be compared whole, picture included.
  EXPECT_EQ(read_wav(*saved), tags);
}

}  // namespace
}  // namespace sonitag
