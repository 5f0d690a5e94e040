// Reading: frames to items and pictures.
#include <gtest/gtest.h>

#include "id3v2_test_util.h"

namespace sonitag::id3v2::testing {
namespace {

// Feeds hand-built version 2.4 frames to parse_tag and checks which items, pictures and warnings
// come out. The tests reach the reader through parse_frames, which adds the header and, unless
// told otherwise, 64 bytes of zero padding; one 2.2 tag goes through parse_ok directly. Results
// are then picked out by key with texts_of or by frame identifier with unknown_texts. Text
// encodings, genre references and number pairs are tables run by parameterised suites. Several
// tests also build the tag again and compare frames_of with the input, because frames without a
// key of their own have to be carried through a save.
GenericTag parse_frames(const Bytes& frames, size_t padding = 64) { return parse_ok(tag_bytes(4, frames, 0, padding)); }

TEST(Id3v2Read, MapsTheKnownFrames) {
  GenericTag tag = parse_frames(bytes_of({
      frame_v24("TIT2", text_body(3, "Title")),
      frame_v24("TPE1", text_body(3, "A\0B"s)),
      frame_v24("TALB", text_body(3, "Album")),
      frame_v24("TPE2", text_body(3, "AA")),
      frame_v24("TDRC", text_body(3, "2001-05-03T10")),
      frame_v24("TXXX", bytes_of({{3}, bytes("artists\0A, B"s)})),
  }));
  EXPECT_EQ(texts_of(tag, ItemKey::track_title), std::vector<std::string>{"Title"});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
  // the one-element lists do without them.
  EXPECT_EQ(texts_of(tag, ItemKey::track_artist), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(texts_of(tag, ItemKey::album_title), std::vector<std::string>{"Album"});
  EXPECT_EQ(texts_of(tag, ItemKey::album_artist), std::vector<std::string>{"AA"});
  EXPECT_EQ(texts_of(tag, ItemKey::recording_date), std::vector<std::string>{"2001-05-03T10"});
  // Only a zero byte separates texts, so the comma stays inside one value. The description is
  // matched whatever its case: "artists" here and "ARTISTS" in a later test give the same key.
  EXPECT_EQ(texts_of(tag, ItemKey::track_artists), std::vector<std::string>{"A, B"});
  // Six frames make seven items, since each of the two texts in TPE1 becomes an item of its own.
  EXPECT_EQ(tag.items().size(), 7u);
  EXPECT_EQ(tag.format(), TagFormat::id3v2);
}

// Zeros where a frame identifier would stand must end the reading quietly instead of counting as a
// broken frame; parse_ok fails the test if an error comes back.
TEST(Id3v2Read, HeaderWithOnlyPaddingIsAnEmptyTag) {
  GenericTag tag = parse_frames({}, 1024);
  EXPECT_TRUE(tag.empty());
}

// The name becomes the suffix of the generated test name, so it has to be unique in the table and
// made of letters, digits and underscores.
struct TextCase {
  std::string name;
  Bytes body;  // encoding byte and text
  std::vector<std::string> expected;
};

class Id3v2ReadText : public ::testing::TestWithParam<TextCase> {};

TEST_P(Id3v2ReadText, DecodesEveryPiece) {
  GenericTag tag = parse_frames(frame_v24("TIT2", GetParam().body));
  EXPECT_EQ(texts_of(tag, ItemKey::track_title), GetParam().expected);
}

// Terminators at the end are dropped but an empty piece between two others is kept: "A\0\0" gives
// one text, "A\0\0B" gives three. A frame that holds no text still yields one empty string, not
// zero items. In encoding 1 each piece may bring its own byte order mark; one without a mark
// follows the order of the piece before it, and when there is no mark at all the order is guessed,
// so 00 4F 00 4B reads as big-endian "OK".
INSTANTIATE_TEST_SUITE_P(
    Encodings, Id3v2ReadText,
    ::testing::Values(
        TextCase{"latin1", bytes_of({{0}, bytes("Caf\xE9")}), {"Caf\xC3\xA9"}},
        TextCase{"latin1_terminated", bytes_of({{0}, bytes("A\0B\0"s)}), {"A", "B"}},
        TextCase{"trailing_terminators_dropped", bytes_of({{0}, bytes("A\0\0"s)}), {"A"}},
        TextCase{"inner_empty_piece_kept", bytes_of({{0}, bytes("A\0\0B"s)}), {"A", "", "B"}},
        TextCase{"utf16_trailing_terminators_dropped", {1, 0xFF, 0xFE, 0x41, 0, 0, 0, 0, 0}, {"A"}},
        TextCase{"utf16_empty_last_piece_dropped", {1, 0xFF, 0xFE, 0x41, 0, 0, 0, 0xFE, 0xFF}, {"A"}},
        TextCase{"only_terminators", {0, 0, 0}, {""}},
        TextCase{"utf16_le_bom", {1, 0xFF, 0xFE, 'H', 0, 0xE9, 0}, {"H\xC3\xA9"}},
        TextCase{"utf16_be_bom", {1, 0xFE, 0xFF, 0, 'H', 0, 0xE9}, {"H\xC3\xA9"}},
        TextCase{"utf16_without_bom_guessed", {1, 0, 'O', 0, 'K'}, {"OK"}},
        TextCase{"utf16_bom_per_piece", {1, 0xFF, 0xFE, 'A', 0, 0, 0, 0xFE, 0xFF, 0, 'B', 0, 0}, {"A", "B"}},
        TextCase{"utf16_piece_keeps_last_order", {1, 0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}, {"A", "B"}},
        // The zero bytes of a character are not a terminator unless they are aligned.
        TextCase{"utf16_unaligned_zeros", {1, 0xFF, 0xFE, 0, 0x01, 0, 0x01}, {"\xC4\x80\xC4\x80"}},
        TextCase{"utf16_be", {2, 0, 'H', 0, 0xE9, 0, 0, 0, 'X'}, {"H\xC3\xA9", "X"}},
        TextCase{"utf8", bytes_of({{3}, bytes("\xE2\x82\xAC\0B"s)}), {"\xE2\x82\xAC", "B"}},
        TextCase{"utf8_invalid_replaced", bytes_of({{3}, bytes("A\xFF")}), {"A\xEF\xBF\xBD"}},
        TextCase{"empty_text", {3}, {""}}),
    [](const auto& info) { return info.param.name; });

// Text frames whose encoding byte is none of the four, or whose layout ends early, are left out.
TEST(Id3v2Read, UndecodableTextFramesAreSkipped) {
  // Each of the first three frames fails for another reason: encoding 7 does not exist, the user
  // text has no terminator after its description, and the comment ends inside its three-byte
  // language.
  GenericTag tag = parse_frames(bytes_of({frame_v24("TIT2", text_body(7, "x")), frame_v24("TXXX", text_body(3, "no end")),
                                         frame_v24("COMM", bytes_of({{3}, bytes("en")})), frame_v24("TALB", text_body(3, "A"))}));
  // The good frame comes last on purpose: finding it shows that a skipped frame does not end the
  // reading, as its size still leads to the next one.
  EXPECT_EQ(tag.items(), std::vector<TagItem>{text_item(ItemKey::album_title, "A")});
  const std::string too_short = "ID3v2: Frame isn't long enough to extract the necessary information";
  // Warnings follow the order of the frames; the user text and the comment share the same message.
  EXPECT_EQ(warning_texts(tag), (std::vector<std::string>{"ID3v2: Frame `TIT2` has an invalid text encoding", too_short, too_short}));
}

struct GenreCase {
  std::string text;
  std::vector<std::string> genres;
};

class Id3v2ReadGenre : public ::testing::TestWithParam<GenreCase> {};

TEST_P(Id3v2ReadGenre, ResolvesReferences) {
  GenericTag tag = parse_frames(frame_v24("TCON", text_body(0, GetParam().text)));
  EXPECT_EQ(texts_of(tag, ItemKey::genre), GetParam().genres);
}

// A reference and the text behind it each give a genre, and equal ones are not merged, so
// "(17)Rock" yields Rock twice. A bare number counts as a reference up to 191; 192 and 255 stay as
// text, as do "0017", the unclosed "(17" and parentheses that come after other text. The literals
// are split after \0 because "\013" would be read as a single octal escape.
INSTANTIATE_TEST_SUITE_P(Genres, Id3v2ReadGenre,
                         ::testing::Values(GenreCase{"(17)Rock", {"Rock", "Rock"}}, GenreCase{"17", {"Rock"}},
                                           GenreCase{"255", {"255"}}, GenreCase{"0017", {"0017"}},
                                           GenreCase{"191", {"Psybient"}}, GenreCase{"192", {"192"}},
                                           GenreCase{"+17", {"Rock"}}, GenreCase{"+", {"+"}},
                                           GenreCase{"RX", {"Remix"}}, GenreCase{"CR", {"Cover"}},
                                           GenreCase{"Rock\0Pop"s, {"Rock", "Pop"}},
                                           GenreCase{"(17)(RX)", {"Rock", "Remix"}},
                                           GenreCase{"(0)\0" "13"s, {"Blues", "Pop"}},
                                           GenreCase{"(17", {"(17"}}, GenreCase{"Rock (live)", {"Rock (live)"}}));

// A missing number means that the text does not split. The table then leaves the total missing
// too, and the test expects the whole text in an unknown item.
struct PairCase {
  std::string text;
  std::optional<std::string> number;
  std::optional<std::string> total;
};

class Id3v2ReadPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(Id3v2ReadPair, SplitsTrckAndTpos) {
  const PairCase& c = GetParam();
  // Both identifiers run through the same table, as track and disc numbers have to split by the
  // same rule.
  for (std::string_view id : {"TRCK", "TPOS"}) {
    GenericTag tag = parse_frames(frame_v24(id, text_body(3, c.text)));
    bool track = id == "TRCK";
    std::vector<std::string> numbers = texts_of(tag, track ? ItemKey::track_number : ItemKey::disc_number);
    std::vector<std::string> totals = texts_of(tag, track ? ItemKey::track_total : ItemKey::disc_total);
    EXPECT_EQ(numbers, c.number ? std::vector<std::string>{*c.number} : std::vector<std::string>{});
    EXPECT_EQ(totals, c.total ? std::vector<std::string>{*c.total} : std::vector<std::string>{});
    // A text that does not split is kept whole, under its own frame.
    EXPECT_EQ(unknown_texts(tag, id), c.number ? std::vector<std::string>{} : std::vector<std::string>{c.text});
  }
}

// Space around either half is trimmed, including the ideographic space E3 80 80, and the halves
// need not be digits: "4/x" has the total "x". With no slash, a second text serves as the total,
// so "3\0" followed by "12" gives 3 and 12; with a slash in the first text the second is ignored.
// An empty half, as in "7/" or "/3", stops the split altogether.
INSTANTIATE_TEST_SUITE_P(Pairs, Id3v2ReadPair,
                         ::testing::Values(PairCase{" 7 / 10 ", "7", "10"}, PairCase{"5", "5", std::nullopt},
                                           PairCase{"3\0"s, "3", std::nullopt}, PairCase{"3\0" "12"s, "3", "12"},
                                           PairCase{"3/12\0" "4/5"s, "3", "12"},
                                           PairCase{"\xE3\x80\x80" "4/x", "4", "x"},
                                           PairCase{"7/", std::nullopt, std::nullopt},
                                           PairCase{"/3", std::nullopt, std::nullopt},
                                           PairCase{" / ", std::nullopt, std::nullopt},
                                           PairCase{"", std::nullopt, std::nullopt}));

TEST(Id3v2Read, UnsplitPairSurvivesUnchanged) {
  Bytes frames = frame_v24("TRCK", text_body(3, "7/"));
  // The bytes can only match if the text encoding does too, so the frame uses encoding 3, the one
  // a version 2.4 build is expected to choose.
  EXPECT_EQ(frames_of(build_ok(parse_frames(frames))), frames);
}

TEST(Id3v2Read, CommentsCarryLanguageAndDescription) {
  // The first three bytes after the encoding are the language even if nothing separates them from
  // the description: "deuk" is language "deu" and description "k". The two texts of that frame
  // become two items that share both. A language that is not three letters, such as three zeros or
  // "e1g", is read as "XXX".
  GenericTag tag = parse_frames(bytes_of({
      frame_v24("COMM", bytes_of({{0}, bytes("deuk\0A\0B\0"s)})),
      frame_v24("COMM", bytes_of({{1}, bytes("\0\0\0"s), {0xFF, 0xFE, 'd', 0, 0, 0, 'c', 0}})),
      frame_v24("COMM", bytes_of({{3}, bytes("e1gy\0x"s)})),
      frame_v24("COMM", bytes("\x03" "en")),  // too short: dropped
  }));
  struct Expected {
    std::string text, language, description;
  };
  // No frame without a description: the described ones are the comments.
  std::vector<Expected> expected = {{"A", "deu", "k"}, {"B", "deu", "k"}, {"c", "XXX", "d"}, {"x", "XXX", "y"}};
  // An assertion and not an expectation, because the loop below indexes the items by the size of
  // this list.
  ASSERT_EQ(tag.items().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TagItem& item = tag.items()[i];
    EXPECT_EQ(item.key, ItemKey::comment);
    EXPECT_EQ(item.value.text, expected[i].text) << i;
    EXPECT_EQ(item.language, expected[i].language) << i;
    EXPECT_EQ(item.description, expected[i].description) << i;
  }
}

// iTunes' machine data ("iTunNORM", "iTunSMPB", ...) is no comment, and neither is a described
// frame beside an undescribed one: such frames are kept whole.
TEST(Id3v2Read, CommentsAreTheUndescribedFramesElseThoseNotOfITunes) {
  Bytes norm = bytes_of({{0}, bytes("engiTunNORM\0 0000"s)});
  // The description is just "iTun" in UTF-16, so recognising it takes decoding the description
  // first and then comparing a prefix, not a full name.
  Bytes smpb = bytes_of({{1}, bytes("eng"), {0xFF, 0xFE, 'i', 0, 'T', 0, 'u', 0, 'n', 0, 0, 0}, bytes(" 1")});
  Bytes described = bytes_of({{3}, bytes("engMusicMatch\0m"s)});
  struct Case {
    std::string name;
    std::vector<Bytes> bodies;
    std::vector<std::string> comments;  // the texts of the comment items
    std::vector<Bytes> kept;            // the bodies kept whole, in order
  };
  // In the first case the undescribed frame comes last, so whether the described one before it is
  // a comment can only be settled once all the comment frames have been seen. Without an
  // undescribed frame, as in the second case, "m" is promoted while the iTunes frames still are
  // not.
  const Case cases[] = {
      {"undescribed_after_itunes", {norm, smpb, described, bytes_of({{3}, bytes("eng\0real"s)})}, {"real"}, {norm, smpb, described}},
      {"described_without_undescribed", {norm, described, smpb}, {"m"}, {norm, smpb}},
      {"only_itunes", {norm, smpb}, {}, {norm, smpb}},
  };
  for (const Case& c : cases) {
    Bytes frames;
    for (const Bytes& body : c.bodies) frames = bytes_of({frames, frame_v24("COMM", body)});
    GenericTag tag = parse_frames(frames);
    EXPECT_EQ(texts_of(tag, ItemKey::comment), c.comments) << c.name;
    std::vector<Bytes> kept;
    for (const TagItem& item : tag.items()) {
      if (item.key == ItemKey::unknown && item.native_key == "COMM") kept.push_back(item.value.bytes);
    }
    EXPECT_EQ(kept, c.kept) << c.name;
    // In the second case the comment item lies between two kept frames, so this also checks that
    // items keep the place of their frame on the way through a write.
    EXPECT_EQ(frames_of(build_ok(tag)), frames) << c.name << ": written back as they were";
  }
}

TEST(Id3v2Read, UserTextsKeepTheirDescription) {
  GenericTag tag = parse_frames(bytes_of({
      frame_v24("TXXX", bytes_of({{3}, bytes("ARTISTS\0A\0B"s)})),
      frame_v24("TXXX", bytes_of({{0}, bytes("MusicBrainz Album Id\0abc"s)})),
      // A description that names a frame is not that frame.
      frame_v24("TXXX", bytes_of({{3}, bytes("TIT2\0t"s)})),
      frame_v24("TXXX", bytes_of({{3}, bytes("no terminator")})),
  }));
  EXPECT_EQ(texts_of(tag, ItemKey::track_artists), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(texts_of(tag, ItemKey::track_title).empty());
  // Two items from the first frame and one from each of the next two; the frame without a
  // terminator adds none.
  ASSERT_EQ(tag.items().size(), 4u);
  EXPECT_EQ(tag.items()[2], unknown_item("TXXX", ItemValue::of_text("abc"), "MusicBrainz Album Id"));
  EXPECT_EQ(tag.items()[3], unknown_item("TXXX", ItemValue::of_text("t"), "TIT2"));
}

TEST(Id3v2Read, PicturesInFrameOrder) {
  GenericTag tag = parse_frames(bytes_of({
      frame_v24("APIC", bytes_of({{0}, bytes("image/jpg\0\x03" "front\0"s), {0xFF, 0xD8}})),
      frame_v24("APIC", bytes_of({{1}, bytes("\0\x03"s), {0xFF, 0xFE, 'b', 0, 0, 0}, {1, 2}})),
      frame_v24("APIC", bytes_of({{3}, bytes("image/webp\0\x04\0"s), {7}})),
      frame_v24("APIC", bytes_of({{3}, bytes("IMAGE/PNG\0\xFF\0"s)})),
  }));
  using Type = PictureFormat::Type;
  // "image/jpg" is taken as JPEG and MIME texts match whatever their case, while a type without a
  // constant, such as WebP, keeps its text. An empty MIME text or description becomes no value
  // instead of an empty one. The last picture has no data at all and is kept all the same, with
  // its type byte 0xFF read as 255.
  std::vector<EmbeddedPicture> expected = {
      {{0xFF, 0xD8}, "front", PictureFormat::of(Type::jpeg), 3},
      {{1, 2}, "b", std::nullopt, 3},
      {{7}, std::nullopt, PictureFormat::other("image/webp"), 4},
      {{}, std::nullopt, PictureFormat::of(Type::png), 255},
  };
  EXPECT_EQ(tag.pictures(), expected);
  EXPECT_TRUE(tag.items().empty());
}

// A picture frame that does not decode is left out, and a save drops it.
TEST(Id3v2Read, UndecodablePictureIsSkipped) {
  Bytes bad_encoding = bytes_of({{4}, bytes("image/png\0\x03\0"s), {1}});
  Bytes no_terminator = bytes_of({{3}, bytes("image/png")});
  Bytes bad_frame = frame_v24("APIC", bad_encoding);
  GenericTag tag = parse_frames(bytes_of({bad_frame, frame_v24("APIC", no_terminator), frame_v24("TALB", text_body(3, "A"))}));
  EXPECT_TRUE(tag.pictures().empty());
  EXPECT_EQ(tag.items(), std::vector<TagItem>{text_item(ItemKey::album_title, "A")});
  const std::string text = "Picture: Encountered invalid data";
  // A warning's position is the offset of its frame's header within the tag: the first frame
  // starts right after the tag header, the second one frame length further on.
  EXPECT_EQ(tag.warnings(), (std::vector<ReadWarning>{{text, kHeaderSize}, {text, kHeaderSize + bad_frame.size()}}));
  EXPECT_EQ(frames_of(build_ok(tag)), frame_v24("TALB", text_body(3, "A")));

  // Version 2.2 names the image format with three letters instead of a MIME text. One that is not
  // known drops the picture, unlike an unknown MIME text in version 2.4.
  GenericTag v22 = parse_ok(tag_bytes(2, frame_v22("PIC", bytes_of({{0}, bytes("GIF\x03\0"s), {1}}))));
  EXPECT_TRUE(v22.pictures().empty());
  EXPECT_EQ(warning_texts(v22), std::vector<std::string>{"ID3v2: Picture: Found unexpected format \"GIF\""});
}

// Frames the field mapping does not know come back from a write as they were read.
TEST(Id3v2Read, UnmappedFramesSurviveAWrite) {
  // The private frame holds FF 00, which undoing unsynchronisation would shorten; no flag asks for
  // that here, so the bytes have to stay. The last frame has an identifier of no standard frame
  // and is kept like the others.
  Bytes frames = bytes_of({
      frame_v24("TSSE", text_body(3, "LAME 3.100")),
      frame_v24("TCOM", text_body(3, "C1\0C2"s)),
      frame_v24("TXXX", bytes_of({{3}, bytes("REPLAYGAIN_TRACK_GAIN\0-6.1 dB"s)})),
      frame_v24("WOAR", bytes("http://a.example/")),
      frame_v24("WXXX", bytes_of({{0}, bytes("shop\0http://b.example/"s)})),
      frame_v24("PRIV", bytes_of({bytes("owner\0"s), {0xFF, 0x00, 0x10}})),
      frame_v24("POPM", bytes_of({bytes("a@b\0"s), {196, 0, 0, 0, 9}})),
      frame_v24("UFID", bytes_of({bytes("http://musicbrainz.org\0"s), bytes("1234")})),
      frame_v24("USLT", bytes_of({{3}, bytes("eng\0la la"s)})),
      frame_v24("GEOB", bytes_of({{0}, bytes("a/b\0f\0d\0"s), {1, 2, 3}})),
      frame_v24("MCDI", {1, 2, 3, 4}),
      frame_v24("XYZ9", {0}),
  });
  GenericTag tag = parse_frames(frames);
  EXPECT_EQ(unknown_texts(tag, "TCOM"), (std::vector<std::string>{"C1", "C2"}));
  // Index 4, not 3: the encoder text is item 0, the two composers are 1 and 2, and the user text
  // is 3.
  const TagItem& url = tag.items()[4];
  EXPECT_EQ(url.value, ItemValue::of_locator("http://a.example/"));
  // The two composer items have to be joined into one frame again for the bytes to match.
  EXPECT_EQ(frames_of(build_ok(tag)), frames);
}

}  // namespace
}  // namespace sonitag::id3v2::testing
