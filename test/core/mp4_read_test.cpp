// Reading MP4 item lists: the fixtures made by ffmpeg and mutagen, the item conversions, covers,
// and that a read seeks past the media data instead of reading it.
#include <gtest/gtest.h>

#include "mp4_test_atoms.h"
#include "util/tags_from_tag.h"
#include "counting_source.h"

namespace sonitag {
namespace {

using test::atom;
using test::bytes_of;
using test::data_atom;
using test::joined;
using test::text_item;

// Wraps the given item atoms in a complete file and reads it through the normal path, so a test
// states only the items it is about. The file has a single item list and must give a single tag.
GenericTag read_items(const Bytes& items) {
  auto tags = test::read_mp4(test::mp4_file(test::udta_with_items(items)));
  EXPECT_TRUE(tags.ok()) << tags.error().text();
  EXPECT_EQ(tags->size(), 1u);
  // An empty tag stands in when none was read, so the caller's own checks fail normally instead of
  // taking front() of an empty list.
  return tags->empty() ? GenericTag(TagFormat::mp4_ilst) : tags->front();
}

GenericTag read_fixture(const char* name) {
  Bytes file = test::read_file(test::fixture(name));
  auto tags = test::read_mp4(file);
  EXPECT_TRUE(tags.ok()) << name << ": " << tags.error().text();
  EXPECT_EQ(tags->size(), 1u) << name;
  return tags->empty() ? GenericTag(TagFormat::mp4_ilst) : tags->front();
}

// Collects the texts in the order of the tag's items. Items with the right key but a binary value
// are passed over, so a value that was kept raw shows up as a missing text.
std::vector<std::string> texts_of(const GenericTag& tag, ItemKey key) {
  std::vector<std::string> texts;
  for (const TagItem& item : tag.items()) {
    if (item.key == key && item.text()) texts.push_back(*item.text());
  }
  return texts;
}

// The result points into the tag's own items, so the tag must outlive it and stay unchanged;
// callers keep the tag in a local variable. Null means that no unmapped item has this native key.
const TagItem* unknown_item(const GenericTag& tag, std::string_view native) {
  for (const TagItem& item : tag.items()) {
    if (item.key == ItemKey::unknown && item.native_key == native) return &item;
  }
  return nullptr;
}

// The same expectations hold for both files, since the place of the moov atom before or after the
// media data must not affect what is read.
TEST(Mp4Read, FfmpegFilesInBothLayouts) {
  const Bytes jpeg = test::read_file(test::fixture("cover.jpg"));
  for (const char* name : {"m4a_moov_end.m4a", "m4a_faststart.m4a"}) {
    SCOPED_TRACE(name);
    ApiAudioTags record = tags_from_tag(read_fixture(name));
    EXPECT_EQ(record.title, "FF Title");
    EXPECT_EQ(record.artists, std::vector<std::string>{"FF Artist"});  // no artist list: the single artist
    EXPECT_EQ(record.album, "FF Album");
    EXPECT_EQ(record.year, 2010u);
    EXPECT_EQ(record.genre, "Jazz");
    EXPECT_EQ(record.track, (ApiPosition{2, 5}));
    EXPECT_EQ(record.disc, (ApiPosition{1, 2}));
    EXPECT_EQ(record.album_artists, std::vector<std::string>{"FF Album Artist"});
    EXPECT_EQ(record.comment, "FF comment");
    ASSERT_TRUE(record.image);
    EXPECT_EQ(record.image->data, jpeg);
    EXPECT_EQ(record.image->mime_type, "image/jpeg");
    // The description has to be absent, not an empty string.
    EXPECT_EQ(record.image->description, std::nullopt);
  }
}

// Unlike the test above, this one looks at the tag as well as the converted record, because
// unmapped items and the second cover can be checked only there.
TEST(Mp4Read, MutagenFileWithFreeformAtomsGenreNumberAndTwoCovers) {
  GenericTag tag = read_fixture("alac_mutagen.m4a");
  ApiAudioTags record = tags_from_tag(tag);
  EXPECT_EQ(record.title, "Mutagen Title \u00e9");
  EXPECT_EQ(record.artists, (std::vector<std::string>{"Artist One", "Artist Two"}));
  EXPECT_EQ(record.year, 1999u);
  EXPECT_EQ(record.genre, "Rock");  // "gnre" 18
  EXPECT_EQ(record.track, (ApiPosition{3, 12}));
  EXPECT_EQ(record.disc, (ApiPosition{1, 2}));

  // Both covers of the one "covr" atom, in order; the first is the file's front cover.
  ASSERT_EQ(tag.pictures().size(), 2u);
  EXPECT_EQ(tag.pictures()[0].data, test::read_file(test::fixture("cover.png")));
  EXPECT_EQ(tag.pictures()[0].format, PictureFormat::of(PictureFormat::Type::png));
  EXPECT_EQ(tag.pictures()[0].kind, kPictureFrontCover);
  EXPECT_EQ(tag.pictures()[1].format, PictureFormat::of(PictureFormat::Type::jpeg));
  EXPECT_EQ(tag.pictures()[1].kind, kPictureOther);
  ASSERT_TRUE(record.image);
  // Of the two covers the record carries the one marked as front cover, the PNG.
  EXPECT_EQ(record.image->mime_type, "image/png");

  // Items nobody maps survive as read: a freeform text, and integers kept as their atom bodies.
  const TagItem* mood = unknown_item(tag, "----:com.example:Mood");
  ASSERT_TRUE(mood);
  EXPECT_EQ(mood->value, ItemValue::of_text("Calm"));
  const TagItem* tempo = unknown_item(tag, "tmpo");
  ASSERT_TRUE(tempo);
  // The kept value is the whole "data" atom with its header and type 21, not just the two payload
  // bytes, which spell 120 with the high byte first.
  EXPECT_EQ(tempo->value, ItemValue::of_binary(data_atom(21, bytes_of({0, 120}))));
  EXPECT_TRUE(unknown_item(tag, "cpil"));
}

TEST(Mp4Read, NumberPairsGiveOnlyTheirNonZeroValues) {
  // One payload is run through both "trkn" and "disk", which share their layout. The lists stay
  // empty where no item must be made.
  struct Row {
    Bytes payload;
    uint32_t type;
    std::vector<std::string> numbers, totals;
  };
  // The number sits in bytes 2 and 3 and the total in bytes 4 and 5, so {0, 0, 0, 3, 0, 12, 0, 0}
  // reads as 3 of 12. A zero means "not set" and gives no item, while the other half is still
  // read: the second row has a total of 12 and no number.
  const Row rows[] = {
      {bytes_of({0, 0, 0, 3, 0, 12, 0, 0}), 0, {"3"}, {"12"}},
      {bytes_of({0, 0, 0, 0, 0, 12, 0, 0}), 0, {}, {"12"}},
      {bytes_of({0, 0, 0, 7, 0, 0}), 0, {"7"}, {}},   // six bytes are enough
      {bytes_of({0, 0, 0, 7, 0}), 0, {}, {}},         // five are not
      {bytes_of({0, 0, 0, 7, 0, 9, 0, 0}), 21, {}, {}},  // only type 0 holds a pair
  };
  for (const Row& row : rows) {
    for (auto [id, number, total] : {std::tuple{"trkn", ItemKey::track_number, ItemKey::track_total},
                                     std::tuple{"disk", ItemKey::disc_number, ItemKey::disc_total}}) {
      GenericTag tag = read_items(atom(id, data_atom(row.type, row.payload)));
      EXPECT_EQ(texts_of(tag, number), row.numbers) << id;
      EXPECT_EQ(texts_of(tag, total), row.totals) << id;
    }
  }
}

TEST(Mp4Read, NumericGenresNameTheGenreBeforeThem) {
  // Stored numbers count from 1, so 1 is the first genre, "Blues", and 18 is the one at index 17,
  // "Rock". The table ends at 192; 0 and 193 name nothing. The bytes {1, 18} would make 274 as a
  // whole, yet give "Rock" because of the low 18. A single byte is too short to be read.
  const std::pair<Bytes, std::vector<std::string>> rows[] = {
      {bytes_of({0, 18}), {"Rock"}},
      {bytes_of({0, 1}), {"Blues"}},
      {bytes_of({0, 192}), {"Psybient"}},
      {bytes_of({1, 18}), {"Rock"}},  // only the low byte counts
      {bytes_of({0, 0}), {}},
      {bytes_of({0, 193}), {}},
      {bytes_of({18}), {}},
  };
  for (const auto& [payload, genres] : rows) {
    GenericTag tag = read_items(atom("gnre", data_atom(0, payload)));
    EXPECT_EQ(texts_of(tag, ItemKey::genre), genres);
    // A number that names no genre is kept as it was stored.
    EXPECT_EQ(unknown_item(tag, "gnre") != nullptr, genres.empty());
  }
}

TEST(Mp4Read, CoverTypeCodesGiveFormats) {
  using Type = PictureFormat::Type;
  // The payload is the plain text "image", so the format can come only from the type code. Code 0
  // states no format, and the picture is kept without one.
  const std::pair<uint32_t, std::optional<PictureFormat>> rows[] = {
      {13, PictureFormat::of(Type::jpeg)}, {14, PictureFormat::of(Type::png)}, {12, PictureFormat::of(Type::gif)},
      {27, PictureFormat::of(Type::bmp)},  {0, std::nullopt},
  };
  for (const auto& [type, format] : rows) {
    GenericTag tag = read_items(atom("covr", data_atom(type, bytes_of("image"))));
    ASSERT_EQ(tag.pictures().size(), 1u) << type;
    EXPECT_EQ(tag.pictures()[0].format, format) << type;
    EXPECT_EQ(tag.pictures()[0].data, bytes_of("image"));
    EXPECT_EQ(tag.pictures()[0].description, std::nullopt);
  }
}

TEST(Mp4Read, ACoverAtomWithAnUnknownTypeIsDroppedWhole) {
  // The first atom holds a good JPEG entry beside one of type 99, and both go: "a" is lost
  // together with "b". The second "covr" atom is judged separately and stays.
  GenericTag tag = read_items(joined({atom("covr", joined({data_atom(13, bytes_of("a")), data_atom(99, bytes_of("b"))})),
                                      atom("covr", data_atom(14, bytes_of("c"))), text_item("\xA9nam", "T")}));
  ASSERT_EQ(tag.pictures().size(), 1u);
  EXPECT_EQ(tag.pictures()[0].data, bytes_of("c"));
  EXPECT_EQ(tag.pictures()[0].kind, kPictureFrontCover);  // the first picture that was kept
  EXPECT_EQ(texts_of(tag, ItemKey::track_title), std::vector<std::string>{"T"});
}

TEST(Mp4Read, TextItemsAndTheirKeys) {
  // Two "data" atoms in one item become two items of the same key, while "X, Y" stays a single
  // text that is not split at the comma. The literal "\xA9" "ART" is in two parts because A is a
  // hex digit and would otherwise be read as part of the escape; "\xA9nam" needs no such break.
  GenericTag tag = read_items(joined({
      atom("\xA9" "ART", joined({data_atom(1, bytes_of("A")), data_atom(1, bytes_of("B"))})),
      atom("\xA9nam", data_atom(2, bytes_of({0, 'T', 0x00, 0xE9}))),  // UTF-16
      atom("----", joined({test::full_atom("mean", bytes_of("com.apple.iTunes")), test::full_atom("name", bytes_of("artists")),
                           data_atom(1, bytes_of("X, Y"))})),
      text_item("\xA9xyz", "own"),
  }));
  EXPECT_EQ(texts_of(tag, ItemKey::track_artist), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(texts_of(tag, ItemKey::track_title), std::vector<std::string>{"T\u00e9"});
  EXPECT_EQ(texts_of(tag, ItemKey::track_artists), std::vector<std::string>{"X, Y"});  // names match in any case
  // An id without a mapping is still read as text and keeps the id itself as its native key.
  const TagItem* own = unknown_item(tag, "\xA9xyz");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->value, ItemValue::of_text("own"));
}

TEST(Mp4Read, ItemsThatDoNotParseAreKeptWhole) {
  // Each body breaks one rule. A "data" atom needs eight bytes before its payload, and the first
  // row has four. The lone 0xC3 begins a UTF-8 sequence that never continues. The last row
  // declares a child of 9 bytes where only 6 are present.
  const std::pair<const char*, Bytes> rows[] = {
      {"\xA9nam", atom("data", bytes_of({0, 0, 0, 1}))},                          // data atom too small
      {"\xA9nam", atom("itif", bytes_of({0, 0, 0, 1}))},                          // not a data atom
      {"\xA9nam", atom("data", bytes_of({1, 0, 0, 1, 0, 0, 0, 0, 'x'}))},         // unknown version
      {"\xA9nam", data_atom(1, bytes_of({0xFF, 0xFE}))},                          // not UTF-8
      {"----", test::full_atom("name", bytes_of("x"))},                           // no "mean"
      {"----", test::full_atom("mean", bytes_of("x"))},                           // no "name"
      {"----", joined({atom("mean", bytes_of({0, 0})), test::full_atom("name", bytes_of("x"))})},  // short mean
      {"----", joined({test::full_atom("mean", bytes_of({0xC3})), test::full_atom("name", bytes_of("x"))})},
      {"\xA9nam", bytes_of({0, 0, 0, 9, 'd', 'a'})},                              // a child cut short
  };
  for (const auto& [id, body] : rows) {
    // A good item follows the bad one, to show that reading goes on at the next item and loses
    // nothing after it.
    GenericTag tag = read_items(joined({atom(id, body), text_item("\xA9" "alb", "kept")}));
    ASSERT_EQ(tag.items().size(), 2u) << testing::PrintToString(body);
    // The binary value is the item's complete body, child headers included, so the damaged item
    // can be written back as it was.
    EXPECT_EQ(tag.items()[0].value, ItemValue::of_binary(body));
    EXPECT_EQ(texts_of(tag, ItemKey::album_title), std::vector<std::string>{"kept"});
  }
}

TEST(Mp4Read, FilesWithoutAnItemListHaveNoTag) {
  // Three ways to have no list: no "udta", an empty one, and a "meta" that holds its handler but
  // no "ilst". They read successfully and give no tag, whereas the file below without a "moov" is
  // an error.
  for (const Bytes& udta : {Bytes{}, atom("udta"), atom("udta", test::full_atom("meta", test::item_list_handler()))}) {
    auto tags = test::read_mp4(test::mp4_file(udta));
    ASSERT_TRUE(tags.ok()) << tags.error().text();
    EXPECT_TRUE(tags->empty());
  }
  auto none = test::read_mp4(joined({atom("ftyp", bytes_of("M4A ")), atom("mdat", bytes_of("media"))}));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text(), "Mp4: No \"moov\" atom found");
}

TEST(Mp4Read, QuickTimeMetaAtomsWithoutVersionAndFlags) {
  // Built with atom() instead of full_atom(), so the handler follows the "meta" header directly. A
  // reader that skipped four bytes for version and flags would start inside the handler's header
  // and take the letters "hdlr" for a size.
  Bytes meta = atom("meta", joined({test::item_list_handler(), atom("ilst", text_item("\xA9nam", "QT"))}));
  auto tags = test::read_mp4(test::mp4_file(atom("udta", meta)));
  ASSERT_TRUE(tags.ok()) << tags.error().text();
  ASSERT_EQ(tags->size(), 1u);
  EXPECT_EQ(texts_of(tags->front(), ItemKey::track_title), std::vector<std::string>{"QT"});
}

TEST(Mp4Read, SeeksPastTheMediaDataWhereverTheMoovSits) {
  // Eight MiB, split below into 1024 chunks of 8192 bytes, is far above the limit of 512 bytes
  // read, so touching even one whole chunk fails the test.
  const size_t media_size = 8 * 1024 * 1024;
  Bytes udta = test::udta_with_items(text_item("\xA9nam", "Long song"));
  for (bool moov_first : {true, false}) {
    Bytes file = test::mp4_file(udta, {.moov_first = moov_first, .chunks = 1024, .chunk_size = media_size / 1024});
    SpanSource memory(file);
    // Sits between the reader and the data and counts the bytes handed over, which shows what was
    // really read and not merely passed by a seek.
    test::CountingSource counting(memory);
    auto tags = test::read_tags(counting, ContainerKind::mp4);
    ASSERT_TRUE(tags.ok()) << tags.error().text();
    ASSERT_EQ(tags->size(), 1u);
    EXPECT_EQ(texts_of(tags->front(), ItemKey::track_title), std::vector<std::string>{"Long song"});
    // Atom headers and the item list only.
    EXPECT_LT(counting.bytes_read(), 512u) << "moov first: " << moov_first;
  }
}

}  // namespace
}  // namespace sonitag
