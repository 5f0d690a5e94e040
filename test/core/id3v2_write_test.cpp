// Writing: the ID3v2.4 layout byte for byte.
#include <gtest/gtest.h>

#include "id3v2_test_util.h"

namespace sonitag::id3v2::testing {
namespace {

// The build is compared whole, so a change in the header, the frame header or the padding fails
// here; the later tests compare frames alone. In all it is 10 + 14 + 1024 = 1048 bytes, and the
// size field leaves out its own 10 header bytes.
TEST(Id3v2Write, LaysOutHeaderFramesAndPadding) {
  Bytes built = build_ok(tag_of({text_item(ItemKey::track_title, "T\xC3\xA9")}));
  // TIT2 frame: 10 header bytes and 4 body bytes; the size counts frames and padding.
  Bytes expected = bytes_of({bytes("ID3"), {4, 0, 0}, synchsafe(14 + 1024), bytes("TIT2"), {0, 0, 0, 4, 0, 0},
                           {3}, bytes("T\xC3\xA9")});
  // The title is the text "Té": three UTF-8 bytes behind the encoding byte 3 make the 4 body
  // bytes. Zeros then fill the padding.
  expected.resize(expected.size() + 1024, 0);
  EXPECT_EQ(built, expected);
  // 1038 needs two synchsafe bytes: 0x08 0x0E.
  EXPECT_EQ(Bytes(built.begin() + 6, built.begin() + 10), (Bytes{0, 0, 0x08, 0x0E}));
}

// With no frame to write, the header and the padding are left out as well, so the result is empty
// and not 1034 bytes.
TEST(Id3v2Write, TagWithoutFramesHasNoBytes) {
  EXPECT_TRUE(build_ok(GenericTag(TagFormat::id3v2)).empty());
  // A year has no place in ID3v2, a number pair needs text.
  TagItem binary_number;
  // The item has a key that normally gives a frame, but its value is binary, so there is no text
  // to compose a pair from.
  binary_number.key = ItemKey::track_number;
  binary_number.value = ItemValue::of_binary({1});
  // Both items are dropped without an error. That differs from the refusals further down, where
  // the build as a whole fails.
  EXPECT_TRUE(build_ok(tag_of({text_item(ItemKey::year, "1999"), binary_number})).empty());
}

// An absent number or total means that no item is pushed for it, which is not the same as an item
// with an empty text.
struct PairCase {
  std::optional<std::string> number;
  std::optional<std::string> total;
  std::string expected;
};

class Id3v2WritePair : public ::testing::TestWithParam<PairCase> {};

// Each row runs twice, once with the track keys and once with the disc keys, so both frames must
// follow the same rules.
TEST_P(Id3v2WritePair, ComposesTrckAndTpos) {
  const PairCase& c = GetParam();
  struct Keys {
    ItemKey number, total;
    std::string_view id;
  };
  for (Keys keys : {Keys{ItemKey::track_number, ItemKey::track_total, "TRCK"},
                    Keys{ItemKey::disc_number, ItemKey::disc_total, "TPOS"}}) {
    GenericTag tag(TagFormat::id3v2);
    // The total goes in before the number on purpose: "3/12" must come from the keys, not from the
    // order of the items.
    if (c.total) tag.items().push_back(text_item(keys.total, *c.total));
    if (c.number) tag.items().push_back(text_item(keys.number, *c.number));
    EXPECT_EQ(frames_of(build_ok(tag)), frame_v24(keys.id, text_body(3, c.expected)));
  }
}

// A total alone gets the number 0, since the text before the slash can't be missing, while a
// number alone has no slash. The last row shows that the texts are passed on unchecked: 70000 is
// more than 16 bits hold and "x" is no number.
INSTANTIATE_TEST_SUITE_P(Pairs, Id3v2WritePair,
                         ::testing::Values(PairCase{"3", "12", "3/12"}, PairCase{std::nullopt, "12", "0/12"},
                                           PairCase{"3", std::nullopt, "3"},
                                           PairCase{"70000", "x", "70000/x"}));

// Track artists have no frame ID of their own here and go to TXXX under the description "ARTISTS";
// "A, B" stays one value. A comment without a language gets "XXX" and an empty description. The
// genre "17" is written as it stands, not turned into a name.
TEST(Id3v2Write, KnownKeysGetTheirFrames) {
  GenericTag tag = tag_of({text_item(ItemKey::track_artists, "A, B"), text_item(ItemKey::comment, "nice"),
                           text_item(ItemKey::recording_date, "2001-05-03"), text_item(ItemKey::genre, "17")});
  EXPECT_EQ(frames_of(build_ok(tag)),
            bytes_of({frame_v24("TXXX", bytes_of({{3}, bytes("ARTISTS"s + '\0' + "A, B")})),
                    frame_v24("COMM", bytes_of({{3}, bytes("XXX"s + '\0' + "nice")})),
                    frame_v24("TDRC", text_body(3, "2001-05-03")), frame_v24("TCON", text_body(3, "17"))}));
}

// Items share a frame when frame ID, language and description agree, and the frame stands where
// the first of them stood. So "A" and "B" join in front of the comments although a title lies
// between them, and "c1" takes in "c2" but neither the German nor the described comment.
TEST(Id3v2Write, ItemsOfOneFrameShareIt) {
  TagItem german = text_item(ItemKey::comment, "gut");
  german.language = "deu";
  TagItem described = text_item(ItemKey::comment, "x");
  described.description = "d";
  GenericTag tag = tag_of({text_item(ItemKey::track_artist, "A"), text_item(ItemKey::comment, "c1"), german,
                           text_item(ItemKey::track_title, "T"), text_item(ItemKey::track_artist, "B"),
                           described, text_item(ItemKey::comment, "c2"),
                           unknown_item("TXXX", ItemValue::of_text("v1"), "mood"),
                           unknown_item("TXXX", ItemValue::of_text("v2"), "mood"),
                           unknown_item("MusicBrainz Album Id", ItemValue::of_text("id"))});
  // The s suffix makes each literal a std::string of its full length; as a plain C string, "A\0B"
  // would end after "A". The last frame shows that a native key that is no frame ID becomes the
  // description of a TXXX frame.
  EXPECT_EQ(frames_of(build_ok(tag)),
            bytes_of({frame_v24("TPE1", text_body(3, "A\0B"s)),
                    frame_v24("COMM", bytes_of({{3}, bytes("XXX\0c1\0c2"s)})),
                    frame_v24("COMM", bytes_of({{3}, bytes("deu\0gut"s)})), frame_v24("TIT2", text_body(3, "T")),
                    frame_v24("COMM", bytes_of({{3}, bytes("XXXd\0x"s)})),
                    frame_v24("TXXX", bytes_of({{3}, bytes("mood\0v1\0v2"s)})),
                    frame_v24("TXXX", bytes_of({{3}, bytes("MusicBrainz Album Id\0id"s)}))}));
}

// The artists "", "A" and "" give a zero byte and "A". The leading empty text keeps its separator,
// so "A" remains the second value; the trailing one leaves nothing behind.
TEST(Id3v2Write, EmptyTextsAtTheEndOfAFrameAreLeftOut) {
  // They would read back as terminators; a frame of one empty text stays.
  EXPECT_EQ(frames_of(build_ok(tag_of({text_item(ItemKey::track_artist, ""), text_item(ItemKey::track_artist, "A"),
                                       text_item(ItemKey::track_artist, ""), text_item(ItemKey::track_title, "")}))),
            bytes_of({frame_v24("TPE1", text_body(3, "\0A"s)), frame_v24("TIT2", text_body(3, ""))}));
}

// The disc total is the second item, so TPOS comes second, and the track total puts TRCK before
// TALB even though its number follows the album. Of two track numbers the first counts: "4/9", not
// "5/9".
TEST(Id3v2Write, NumberPairStandsWhereItsFirstItemStands) {
  GenericTag tag = tag_of({text_item(ItemKey::track_title, "T"), text_item(ItemKey::disc_total, "2"),
                           text_item(ItemKey::track_total, "9"), text_item(ItemKey::album_title, "A"),
                           text_item(ItemKey::track_number, "4"), text_item(ItemKey::track_number, "5")});
  EXPECT_EQ(frames_of(build_ok(tag)),
            bytes_of({frame_v24("TIT2", text_body(3, "T")), frame_v24("TPOS", text_body(3, "0/2")),
                    frame_v24("TRCK", text_body(3, "4/9")), frame_v24("TALB", text_body(3, "A"))}));
}

TEST(Id3v2Write, UnsplitNumberTextOnlyWithoutNumbers) {
  // "7/" is held under the native key TRCK as text that wasn't split into number and total, and it
  // is written back unchanged.
  TagItem kept = unknown_item("TRCK", ItemValue::of_text("7/"));
  EXPECT_EQ(frames_of(build_ok(tag_of({kept}))), frame_v24("TRCK", text_body(3, "7/")));
  // The number item wins even though it comes later in the list. Writing both would give the tag
  // two TRCK frames.
  EXPECT_EQ(frames_of(build_ok(tag_of({kept, text_item(ItemKey::track_number, "8")}))),
            frame_v24("TRCK", text_body(3, "8")));
  // The disc pair is not the track pair.
  EXPECT_EQ(frames_of(build_ok(tag_of({kept, text_item(ItemKey::disc_number, "1")}))),
            bytes_of({frame_v24("TRCK", text_body(3, "7/")), frame_v24("TPOS", text_body(3, "1"))}));
}

TEST(Id3v2Write, PicturesFollowTheItemsInListOrderEachWithADescriptionOfItsOwn) {
  GenericTag tag = tag_of({text_item(ItemKey::track_title, "T")});
  EmbeddedPicture front{{0xFF, 0xD8, 0xFF}, "Front \xC3\xA9", PictureFormat::of(PictureFormat::Type::jpeg), 3};
  // With no format and no description, both texts shrink to their terminators: the frame body
  // starts with encoding 3, an empty MIME text, type 0 and an empty description.
  EmbeddedPicture plain{{1, 2}, std::nullopt, std::nullopt, 0};
  // The empty description is already taken by the picture before it, so this one gets a single
  // space. The type 200 is written as it is.
  EmbeddedPicture odd{{9}, std::nullopt, PictureFormat::other("image/x-odd"), 200};
  tag.pictures() = {front, plain, odd, front};
  auto front_frame = [](std::string description) {
    return frame_v24("APIC", bytes_of({{3}, bytes("image/jpeg\0\x03"s), bytes(description + '\0'), {0xFF, 0xD8, 0xFF}}));
  };
  // A description a picture before it has takes a space more: readers know the frames by it.
  EXPECT_EQ(frames_of(build_ok(tag)),
            bytes_of({frame_v24("TIT2", text_body(3, "T")), front_frame("Front \xC3\xA9"),
                    frame_v24("APIC", bytes_of({{3, 0, 0, 0}, {1, 2}})),
                    frame_v24("APIC", bytes_of({{3}, bytes("image/x-odd\0"s), {200, ' ', 0, 9}})),
                    front_frame("Front \xC3\xA9 ")}));
}

// In the first MIME text é fits Latin-1 and becomes the single byte E9. The euro sign in the
// second does not fit, and its three UTF-8 bytes are written unchanged instead of failing the
// build.
TEST(Id3v2Write, MimeTextIsLatin1LikeItsReading) {
  GenericTag tag(TagFormat::id3v2);
  tag.pictures() = {{{1}, std::nullopt, PictureFormat::other("image/x-\xC3\xA9"), 0},
                    {{2}, "b", PictureFormat::other("image/\xE2\x82\xAC"), 0}};
  Bytes built = build_ok(tag);
  EXPECT_EQ(frames_of(built), bytes_of({frame_v24("APIC", bytes_of({{3}, bytes("image/x-\xE9\0\0\0"s), {1}})),
                                      frame_v24("APIC", bytes_of({{3}, bytes("image/\xE2\x82\xAC\0\0b\0"s), {2}}))}));
  // Just the first picture is compared after reading, the one whose MIME text was converted to
  // Latin-1 on the way out.
  EXPECT_EQ(parse_ok(built).pictures()[0], tag.pictures()[0]);
}

// The frame ID decides the body: text frames start with an encoding byte, URL frames are bare
// Latin-1 (é is one byte, E9), and binary data is copied as it is. An empty locator or empty
// binary value is skipped without an error.
TEST(Id3v2Write, UnknownItemsBecomeTheirFrames) {
  GenericTag tag = tag_of({unknown_item("TSSE", ItemValue::of_text("LAME")),
                           unknown_item("WOAR", ItemValue::of_locator("http://a.example/\xC3\xA9")),
                           unknown_item("PRIV", ItemValue::of_binary({'o', 0, 1, 2})),
                           // A frame holds at least one byte.
                           unknown_item("WCOM", ItemValue::of_locator("")),
                           unknown_item("MCDI", ItemValue::of_binary({}))});
  EXPECT_EQ(frames_of(build_ok(tag)),
            bytes_of({frame_v24("TSSE", text_body(3, "LAME")), frame_v24("WOAR", bytes("http://a.example/\xE9")),
                    frame_v24("PRIV", {'o', 0, 1, 2})}));
}

// The name becomes part of the test's name, for which GoogleTest wants letters, digits and
// underscores, each name once.
struct RefusalCase {
  std::string name;
  TagItem item;
  std::string text;
};

class Id3v2WriteRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Id3v2WriteRefusal, FailsWithItsText) {
  Result<Bytes> built = build_tag(tag_of({GetParam().item}));
  // ASSERT leaves the test if the tag was built after all, so the error is read after a failure
  // and not from a good result.
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().text(), GetParam().text);
}

// The text "c" is valid by itself, so a refusal can come from the language alone.
TagItem comment_in(std::string language) {
  TagItem item = text_item(ItemKey::comment, "c");
  item.language = std::move(language);
  return item;
}

// One bad item fails the whole build. The euro sign is refused in a URL, unlike in a MIME text.
// "Cover Art" as a text would fit a TXXX frame, but binary data has no such way out, and the
// message gives its length instead of its bytes. "e1g" has the right length and fails because of
// the digit.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Id3v2WriteRefusal,
    ::testing::Values(
        RefusalCase{"url_not_latin1", unknown_item("WOAR", ItemValue::of_locator("http://\xE2\x82\xAC")),
                    "ID3v2 URL frames must be Latin-1"},
        RefusalCase{"locator_without_url_frame", unknown_item("PRIV", ItemValue::of_locator("x")),
                    "ID3v2: Attempted to write an invalid frame. ID: \"PRIV\", Value: \"x\""},
        RefusalCase{"text_in_binary_frame", unknown_item("POPM", ItemValue::of_text("5")),
                    "ID3v2: Attempted to write an invalid frame. ID: \"POPM\", Value: \"5\""},
        RefusalCase{"binary_without_frame_id", unknown_item("Cover Art", ItemValue::of_binary({1, 2})),
                    "ID3v2: Attempted to write an invalid frame. ID: \"Cover Art\", Value: \"2 bytes\""},
        RefusalCase{"language_too_short", comment_in("en"),
                    "ID3v2: Invalid frame language found: en (expected 3 ascii characters)"},
        RefusalCase{"language_with_digit", comment_in("e1g"),
                    "ID3v2: Invalid frame language found: e1g (expected 3 ascii characters)"}),
    [](const auto& info) { return info.param.name; });

// Four synchsafe bytes hold 28 bits, so frames and padding together may reach 2^28 - 1 bytes.
TEST(Id3v2Write, RefusesFramesAndPaddingOf2To28Bytes) {
  // One picture frame: 10 header bytes, then encoding, MIME terminator, type and description terminator.
  constexpr size_t kFixed = 10 + 4;
  GenericTag tag(TagFormat::id3v2);
  // The data size is chosen so that 14 fixed bytes, the data and 1024 bytes of padding add up to
  // exactly 2^28 - 1, which sets all seven usable bits of each size byte.
  tag.pictures().push_back({Bytes((size_t{1} << 28) - 1024 - kFixed - 1, 0), std::nullopt, std::nullopt, 0});
  Result<Bytes> largest = build_tag(tag);
  ASSERT_TRUE(largest.ok());
  EXPECT_EQ(Bytes(largest->begin() + 6, largest->begin() + 10), (Bytes{0x7F, 0x7F, 0x7F, 0x7F}));
  // Lets go of the result of about 256 MiB before the next picture and tag of that size are made.
  largest = Bytes{};

  // One byte more makes the sum 2^28, which no longer fits the size field.
  tag.pictures().front().data = Bytes((size_t{1} << 28) - 1024 - kFixed, 0);
  Result<Bytes> too_large = build_tag(tag);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().kind(), LibErrorKind::oversized);
}

}  // namespace
}  // namespace sonitag::id3v2::testing
