// The APE tag layout: what the writer produces byte for byte, how items become generic items and
// back, and the errors of damaged tags.
#include <gtest/gtest.h>

#include "ape_bytes.h"
#include "containers/ape/ape_fields.h"
#include "containers/ape/ape_file.h"
#include "containers/ape/ape_tag.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::ape_item;
using test::ape_tag;
using test::bytes_of;
using test::le32;

// Reads the APE tag of a whole file in memory. A read error is recorded as a test failure here,
// with the error's text. A file without a tag is not, so it only shows in what the caller expects
// of the items.
GenericTag read_back(const Bytes& file) {
  SpanSource source(file);
  auto tag = test::read_ape_tag(source);
  EXPECT_TRUE(tag.ok()) << (tag.ok() ? "" : tag.error().text());
  // Both cases hand back an empty tag, so a caller can go on comparing items without dereferencing
  // a missing result.
  if (!tag.ok() || !*tag) return GenericTag(TagFormat::ape);
  return **tag;
}

// Flattens a tag to key and text pairs in item order, so one comparison checks keys, values, count
// and order. Binary and locator values have no text and show as a marker, which keeps their place
// in the list.
std::vector<std::pair<ItemKey, std::string>> texts_of(const GenericTag& tag) {
  std::vector<std::pair<ItemKey, std::string>> texts;
  for (const TagItem& item : tag.items()) texts.emplace_back(item.key, item.text() ? *item.text() : "<not text>");
  return texts;
}

// Five generic items become four APE items, because the track number and total share one "Track"
// item. That item comes last although the number was pushed second: the pair is written after the
// other items.
TEST(ApeTagLayout, HeaderItemsAndFooterByteForByte) {
  GenericTag tag(TagFormat::ape);
  tag.push(TagItem::of_text(ItemKey::track_title, "T\xC3\xA9"));
  tag.push(TagItem::of_text(ItemKey::track_number, "3"));
  TagItem cover;
  cover.native_key = "Cover Art (Back)";
  cover.value = ItemValue::of_binary({0xFF, 0xD8});
  tag.push(cover);
  TagItem site;
  site.native_key = "Website";
  site.value = ItemValue::of_locator("http://x");
  tag.push(site);
  tag.push(TagItem::of_text(ItemKey::track_total, "12"));

  // Each item is a value size, flags, the key, a NUL and the value. The flags carry the value type
  // above bit 0: 2 is binary, 4 is a locator, and 0, the default here, is UTF-8 text.
  Bytes items = bytes_of(ape_item("Title", "T\xC3\xA9"), ape_item("Cover Art (Back)", "\xFF\xD8", 2),
                         ape_item("Website", "http://x", 4), ape_item("Track", "3/12"));
  // The size field counts the items and the 32-byte footer but not the header. Here the items take
  // 17 + 27 + 24 + 18 = 86 bytes, so both ends say 118 while the whole tag is 150 bytes long.
  uint32_t size = static_cast<uint32_t>(items.size() + 32);
  // Bit 31 says the tag has a header and bit 29 marks this block as that header. The footer
  // differs only in bit 29.
  Bytes header = bytes_of("APETAGEX", le32(2000), le32(size), le32(4), le32(0xA0000000u), test::repeated(8, 0));
  Bytes footer = bytes_of("APETAGEX", le32(2000), le32(size), le32(4), le32(0x80000000u), test::repeated(8, 0));
  Bytes expected = bytes_of(header, items, footer);

  auto built = ape::build_tag(ape::items_from_generic(tag, {}), false);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(*built, expected);
  // The second argument sets bit 0 of the tag's own flags, apart from the read-only mark of the
  // item. The tag flags lie at byte 20, after the 8-byte preamble, version, size and count; the
  // item's flags at byte 36, after the 32-byte header and the value size.
  auto read_only = ape::build_tag({{"Title", ape::ValueType::text, true, {'x'}}}, true);
  ASSERT_TRUE(read_only.ok());
  EXPECT_EQ(Bytes(read_only->begin() + 20, read_only->begin() + 24), le32(0xA0000001u));
  EXPECT_EQ(Bytes(read_only->begin() + 36, read_only->begin() + 40), le32(1));  // the item's flags
  // No items give no bytes at all, not a header and footer around nothing.
  EXPECT_EQ(*ape::build_tag({}, false), Bytes{});
}

// Two spellings of the album artist map to the same key and both stay, as separate items in file
// order. Neither replaces the other.
TEST(ApeTagFields, KeysAreMatchedWithoutCaseAndAliasesAreRead) {
  Bytes file = bytes_of(test::mpeg_audio(),
                        ape_tag({ape_item("TITLE", "A"), ape_item("artist", "B"), ape_item("ALBUMARTIST", "C"),
                                 ape_item("album artist", "D"), ape_item("Composer", "E"), ape_item("YEAR", "1999")}));
  GenericTag tag = read_back(file);
  std::vector<std::pair<ItemKey, std::string>> expected = {
      {ItemKey::track_title, "A"}, {ItemKey::track_artist, "B"}, {ItemKey::album_artist, "C"},
      {ItemKey::album_artist, "D"}, {ItemKey::unknown, "E"},     {ItemKey::year, "1999"}};
  EXPECT_EQ(texts_of(tag), expected);
  // An unmapped key has no generic name, so the item has to carry the spelling from the file for a
  // later write to use.
  EXPECT_EQ(tag.items()[4].native_key, "Composer");
  EXPECT_TRUE(tag.pictures().empty());
}

// One stored item with NULs inside becomes several generic items, and writing joins neighbours of
// the same key again. This holds for unmapped keys too, where the native key tells which values
// belong together.
TEST(ApeTagFields, ValuesSeparatedByNulAreItemsOfTheirOwnAndAreWrittenBackAsTheyWere) {
  // The explicit length is needed: built from the literal alone, the string would end at its first
  // NUL.
  const std::string artists("A One\0B Two", 11);
  Bytes tag_bytes = ape_tag({ape_item("Title", "T"), ape_item("Artist", artists), ape_item("Genre", std::string("Rock\0Pop", 8)),
                             ape_item("Mood", std::string("calm\0\0late", 10))});
  GenericTag tag = read_back(bytes_of(test::mpeg_audio(), tag_bytes));
  // The empty value between the two NULs of "Mood" must stay an item. Dropping it would write
  // "calm", one NUL and "late", 9 bytes instead of 10.
  std::vector<std::pair<ItemKey, std::string>> expected = {
      {ItemKey::track_title, "T"}, {ItemKey::track_artist, "A One"}, {ItemKey::track_artist, "B Two"},
      {ItemKey::genre, "Rock"},    {ItemKey::genre, "Pop"},          {ItemKey::unknown, "calm"},
      {ItemKey::unknown, ""},      {ItemKey::unknown, "late"}};
  EXPECT_EQ(texts_of(tag), expected);
  EXPECT_EQ(*ape::build_tag(ape::items_from_generic(tag, {}), false), tag_bytes);
}

TEST(ApeTagFields, AWriteKeepsTheKeysTheTagSpells) {
  // kid3 writes the disc as "DISCNUMBER" and upper-case keys; mutagen's "Album Artist" is the
  // written one. A write updates those items rather than adding "Disc" and "Title" beside them.
  Bytes file = bytes_of(test::mpeg_audio(), ape_tag({ape_item("TITLE", "Old"), ape_item("DISCNUMBER", "1/2"),
                                                     ape_item("ALBUMARTIST", "AA"), ape_item("Year", "1999")}));
  GenericTag tag = read_back(file);
  std::vector<std::pair<ItemKey, std::string>> read = {{ItemKey::track_title, "Old"}, {ItemKey::disc_number, "1"},
                                                       {ItemKey::disc_total, "2"},     {ItemKey::album_artist, "AA"},
                                                       {ItemKey::year, "1999"}};
  EXPECT_EQ(texts_of(tag), read);
  // Only the disc number is set, so the total of "1/2" has to survive as an item of its own for
  // the write to give "2/2".
  tag.set_item(ItemKey::track_title, "New");
  tag.set_item(ItemKey::disc_number, "2");
  tag.set_item(ItemKey::track_number, "4");
  auto saved = save_tag(tag, file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  // Untouched items come first, then the title that was set again, then the pairs, track before
  // disc although the disc was set first. "Track" was not in the file and gets the default
  // spelling.
  EXPECT_EQ(*saved, bytes_of(test::mpeg_audio(), ape_tag({ape_item("ALBUMARTIST", "AA"), ape_item("Year", "1999"),
                                                          ape_item("TITLE", "New"), ape_item("Track", "4"),
                                                          ape_item("DISCNUMBER", "2/2")})));
}

// A stored "Track" value and the generic items it must become.
struct SplitCase {
  std::string value;
  std::vector<std::pair<ItemKey, std::string>> items;
};

class ApeNumberSplit : public testing::TestWithParam<SplitCase> {};

// The text is cut at the first slash with nothing trimmed or checked as a number: "1/2/3" gives
// "1" and "2/3", and " 7 / 10 " keeps its spaces.
TEST_P(ApeNumberSplit, TrackAndDiscAreSplitAtTheFirstSlashAsTheyStand) {
  const SplitCase& c = GetParam();
  GenericTag track = read_back(bytes_of(test::mpeg_audio(), ape_tag({ape_item("Track", c.value)})));
  EXPECT_EQ(texts_of(track), c.items);
  // The disc goes through the same cases, but only the item count and the first key are compared,
  // since the expected list names the track keys.
  GenericTag disc = read_back(bytes_of(test::mpeg_audio(), ape_tag({ape_item("disc", c.value)})));
  ASSERT_EQ(disc.items().size(), c.items.size());
  EXPECT_EQ(disc.items()[0].key, ItemKey::disc_number);
}

// A slash with nothing on one side still gives two items, one of them empty. Only a value without
// a slash, such as "5", has no total item.
INSTANTIATE_TEST_SUITE_P(
    Ape, ApeNumberSplit,
    testing::Values(SplitCase{"3/12", {{ItemKey::track_number, "3"}, {ItemKey::track_total, "12"}}},
                    SplitCase{" 7 / 10 ", {{ItemKey::track_number, " 7 "}, {ItemKey::track_total, " 10 "}}},
                    SplitCase{"3/", {{ItemKey::track_number, "3"}, {ItemKey::track_total, ""}}},
                    SplitCase{"/5", {{ItemKey::track_number, ""}, {ItemKey::track_total, "5"}}},
                    SplitCase{"1/2/3", {{ItemKey::track_number, "1"}, {ItemKey::track_total, "2/3"}}},
                    SplitCase{"5", {{ItemKey::track_number, "5"}}}));

// A null number or total means the tag has no such item, which differs from an empty text: a null
// total gives "3", an empty one gives "x/".
struct PairCase {
  const char* number;
  const char* total;
  const char* written;  // nullptr: no "Track" item
};

class ApeNumberPair : public testing::TestWithParam<PairCase> {};

// A total without a number still needs something before the slash, so "12" alone is written as
// "0/12". The number itself is not checked, as "x" shows.
TEST_P(ApeNumberPair, TrackIsMadeFromNumberAndTotal) {
  const PairCase& c = GetParam();
  GenericTag tag(TagFormat::ape);
  // The comment gives every case one ordinary item, so the pair is always looked for at index 1
  // and its absence shows as a count of one.
  tag.push(TagItem::of_text(ItemKey::comment, "c"));
  if (c.number) tag.push(TagItem::of_text(ItemKey::track_number, c.number));
  if (c.total) tag.push(TagItem::of_text(ItemKey::track_total, c.total));
  std::vector<ape::RawItem> items = ape::items_from_generic(tag, {});
  ASSERT_EQ(items.size(), c.written ? 2u : 1u);
  if (c.written) {
    EXPECT_EQ(items[1].key, "Track");
    EXPECT_EQ(std::string(text_of(items[1].value)), c.written);
  }
}

INSTANTIATE_TEST_SUITE_P(Ape, ApeNumberPair,
                         testing::Values(PairCase{"3", "12", "3/12"}, PairCase{"3", nullptr, "3"},
                                         PairCase{nullptr, "12", "0/12"}, PairCase{nullptr, nullptr, nullptr},
                                         PairCase{"x", "", "x/"}));

TEST(ApeTagFields, EachKeyIsWrittenOnceWithItsValuesJoinedAndMappedItemsWinOverUnknownOnes) {
  GenericTag tag(TagFormat::ape);
  // An unmapped binary item whose key equals "Track" except for case. It was pushed first, yet the
  // item made from the mapped track number must win, or the tag would hold the key twice.
  TagItem stale;
  stale.native_key = "TRACK";
  stale.value = ItemValue::of_binary({1, 2});
  tag.push(stale);
  tag.push(TagItem::of_text(ItemKey::track_artist, "first"));
  tag.push(TagItem::of_text(ItemKey::track_artist, "second"));
  tag.push(TagItem::of_text(ItemKey::recording_date, "2001-02-03"));  // APE has no place for it
  tag.push(TagItem::of_text(ItemKey::track_number, "4"));
  std::vector<ape::RawItem> items = ape::items_from_generic(tag, {});
  // Two items remain of five: the artists are joined with a NUL, the stale "TRACK" gives way, and
  // the recording date is dropped without an error.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].key, "Artist");
  EXPECT_EQ(std::string(text_of(items[0].value)), std::string("first\0second", 12));
  EXPECT_EQ(items[1].key, "Track");
  EXPECT_EQ(items[1].type, ape::ValueType::text);
}

// The second argument holds read-only items that must outlast any edit. Keys are compared without
// case, so the kept "TITLE" displaces the new title and takes its position, while "Lock" matches
// nothing and goes to the end.
TEST(ApeTagFields, ReadOnlyItemsTakeThePlaceOfTheirKeyOrFollow) {
  GenericTag tag(TagFormat::ape);
  tag.push(TagItem::of_text(ItemKey::track_title, "new"));
  tag.push(TagItem::of_text(ItemKey::album_title, "album"));
  std::vector<ape::RawItem> kept = {{"TITLE", ape::ValueType::text, true, {'o', 'l', 'd'}},
                                    {"Lock", ape::ValueType::binary, true, {9}}};
  std::vector<ape::RawItem> items = ape::items_from_generic(tag, kept);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], kept[0]);
  EXPECT_EQ(items[1].key, "Album");
  EXPECT_EQ(items[2], kept[1]);
  // With no generic items the kept ones come back unchanged and in order, so clearing a tag cannot
  // remove them.
  EXPECT_EQ(ape::items_from_generic(GenericTag(TagFormat::ape), kept), kept);
}

// The type comes from the item's flags and has to be written back from the generic value. The
// binary value contains a NUL and must not be split at it as a text value would be.
TEST(ApeTagFields, ValueTypesSurviveAReadAndWriteBack) {
  Bytes tag_bytes = ape_tag({ape_item("Title", "T"), ape_item("Cover Art (Back)", std::string("a.jpg\0\xFF\xD8", 8), 2),
                             ape_item("Related", "http://x", 4), ape_item("Year", "1999")});
  GenericTag tag = read_back(bytes_of(test::mpeg_audio(), tag_bytes));
  ASSERT_EQ(tag.items().size(), 4u);
  EXPECT_EQ(tag.items()[1].value.type, ItemValue::Type::binary);
  EXPECT_EQ(tag.items()[2].value.type, ItemValue::Type::locator);
  EXPECT_EQ(*ape::build_tag(ape::items_from_generic(tag, {}), false), tag_bytes);
}

TEST(ApeTagFields, Version1TagsAreReadAsText) {
  // The title carries flags of 2, which would mean binary in a version 2 tag. In version 1 they
  // are ignored and the value is read as text; "Track" is still split into number and total.
  Bytes file = bytes_of(test::mpeg_audio(), test::ape_v1_tag({ape_item("Title", "Old", 2), ape_item("Track", "2/3")}));
  std::vector<std::pair<ItemKey, std::string>> expected = {
      {ItemKey::track_title, "Old"}, {ItemKey::track_number, "2"}, {ItemKey::track_total, "3"}};
  EXPECT_EQ(texts_of(read_back(file)), expected);
}

// Damaged tags, named by what they break, and the error each must give.
struct BadTag {
  const char* name;
  Bytes tag;  // appended to a few audio frames
  const char* error;
};

// A well-formed version 2 footer with a size and count of the caller's choosing, so that only
// those claims can be wrong.
Bytes footer_claiming(uint32_t size, uint32_t count) {
  return test::ape_header_of(2000, size, count, 0x80000000u);
}

// What the header or footer says wrongly: no item can be trusted.
std::vector<BadTag> bad_tags() {
  Bytes item = ape_item("Title", "T");
  // The right size for the single item, 15 + 32 = 47 bytes, which leaves the count as the only
  // false claim in the last case.
  uint32_t one_item = static_cast<uint32_t>(item.size() + 32);
  return {
      {"ape_size_beyond_file", bytes_of(item, footer_claiming(100000, 1)), "Ape: APE tag has an invalid size (> file size)"},
      {"ape_size_below_footer", bytes_of(item, footer_claiming(31, 1)), "Ape: APE tag has an invalid size (< 32)"},
      {"ape_count_beyond_items", bytes_of(item, footer_claiming(one_item, 0x7FFFFFFF)), "Ape: Found incomplete APE tag"},
  };
}

// Unlike a damaged item, a false size or count fails the whole read. Saving must fail with the
// same text instead of writing a new tag over or beside one whose extent is unknown.
TEST(ApeTagDamage, EveryDamagedTagFailsReadingAndSavingWithItsText) {
  GenericTag titled(TagFormat::ape);
  titled.push(TagItem::of_text(ItemKey::track_title, "T"));
  for (const BadTag& bad : bad_tags()) {
    SCOPED_TRACE(bad.name);
    Bytes file = bytes_of(test::mpeg_audio(), bad.tag);
    SpanSource source(file);
    auto read = test::read_ape_tag(source);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text(), bad.error);
    auto saved = ape::save_tag(titled, file, ContainerKind::mpeg);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().text(), bad.error);
  }
}

// One damaged item between two good ones: skipped by its size where its sizes hold, else the end
// of the items. Either way a warning at the item, and a save keeps what was read.
struct BadItem {
  const char* name;
  Bytes item;
  const char* warning;
  bool items_end;  // the item after it is lost too
};

// The last field turns on whether the next item can still be found. A value size of 1000 runs past
// the items, and 300 key bytes without a NUL leave no known start for the value, so both end the
// list. In the other cases the sizes hold and only the content is bad. Flags of 6 set both type
// bits, the one combination that names no type.
std::vector<BadItem> bad_items() {
  const char* bad_size = "Encountered an invalid item size, either too big or too small to be valid";
  return {
      {"ape_value_beyond_items", bytes_of(le32(1000), le32(0), "Title", {0}, "T"), bad_size, true},
      {"ape_key_without_end", bytes_of(le32(0), le32(0), test::repeated(300, 'K')),
       "Ape: APE tag item key has an invalid length (< 2 || > 255)", true},
      {"ape_key_too_short", ape_item("T", "value"), "Ape: APE tag item key has an invalid length (< 2 || > 255)", false},
      {"ape_key_not_utf8", ape_item("Ti\xFF", "v"), "Ape: APE tag item contains a non UTF-8 key", false},
      {"ape_key_control_character", ape_item("Ti\tle", "v"), "Ape: APE tag item key contains invalid characters", false},
      {"ape_key_non_ascii", ape_item("Titl\xC3\xA9", "v"), "Ape: APE tag item key contains invalid characters", false},
      {"ape_key_illegal", ape_item("oggs", "v"), "Ape: APE tag item contains an illegal key", false},
      {"ape_item_type_reserved", ape_item("Title", "v", 6), "Ape: APE tag item contains an invalid item type", false},
      {"ape_text_not_utf8", ape_item("Title", "\xC3"), "Ape: Failed to convert text item into a UTF-8 string", false},
      {"ape_locator_not_utf8", ape_item("Link", "\xFF", 4), "Ape: Failed to convert locator item into a UTF-8 string", false},
  };
}

TEST(ApeTagDamage, ADamagedItemIsSteppedOver) {
  const Bytes before = ape_item("Album", "A");
  const Bytes after = ape_item("Year", "1999");
  for (const BadItem& bad : bad_items()) {
    SCOPED_TRACE(bad.name);
    Bytes file = bytes_of(test::mpeg_audio(), ape_tag({before, bad.item, after}));
    GenericTag tag = read_back(file);
    std::vector<std::pair<ItemKey, std::string>> expected = {{ItemKey::album_title, "A"}};
    if (!bad.items_end) expected.emplace_back(ItemKey::year, "1999");
    EXPECT_EQ(texts_of(tag), expected);
    // The warning gives the offset in the file of the damaged item's first byte, not of the field
    // that is wrong: the audio, the 32-byte tag header, then the 15 bytes of the item before.
    const uint64_t at = test::mpeg_audio().size() + 32 + before.size();
    EXPECT_EQ(tag.warnings(), (std::vector<ReadWarning>{{bad.warning, at}}));

    // Saving writes only the items that were read, so the damaged one leaves the file, and with it
    // the item after it where the list ended early. The second read is therefore free of warnings.
    auto saved = ape::save_tag(tag, file, ContainerKind::mpeg);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    GenericTag again = read_back(*saved);
    EXPECT_EQ(texts_of(again), expected);
    EXPECT_TRUE(again.warnings().empty());
  }
}

// Here the tag opens the file and is found by its header. The first case stops after two of the
// four version bytes, the second after the size and before the count. The third has a whole header
// but claims 5000 bytes, more than the audio behind it supplies.
TEST(ApeTagDamage, ATruncatedHeaderAfterTheLeadingTagFails) {
  struct Case {
    Bytes file;
    const char* error;
  } cases[] = {
      {bytes_of("APETAGEX", {0xD0, 0x07}), "Ape: Unable to read APE tag version"},
      {bytes_of("APETAGEX", le32(2000), le32(32)), "Ape: Found incomplete APE tag"},
      {bytes_of(test::ape_header_of(2000, 5000, 1, 0xA0000000u), test::mpeg_audio()),
       "Ape: Found partial APE tag, but there isn't enough data left in the reader"},
  };
  for (const Case& c : cases) {
    SpanSource source(c.file);
    auto read = test::read_ape_tag(source);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text(), c.error);
  }
}

}  // namespace
}  // namespace sonitag
