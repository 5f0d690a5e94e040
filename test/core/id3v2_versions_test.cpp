// Reading tags of versions 2.2 and 2.3, built byte by byte as their writers lay them out.
#include <gtest/gtest.h>

#include <algorithm>

#include "id3v2_test_util.h"

namespace sonitag::id3v2::testing {
namespace {

// UTF-16 with a little-endian byte order mark and a terminator, as version 2.3 writers end texts.
Bytes utf16_le(std::string_view ascii) {
  // Each character becomes its byte followed by a zero, low byte first: "Hi" gives FF FE 48 00 69
  // 00 00 00. This holds for characters of one byte only, so callers pass plain ASCII.
  Bytes out = {0xFF, 0xFE};
  for (char c : ascii) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
  out.insert(out.end(), {0, 0});
  return out;
}

TEST(Id3v2Versions, ReadsAVersion23Tag) {
  Bytes frames = bytes_of({
      frame_v23("TIT2", text_body(0, "Caf\xE9\0"s)),
      frame_v23("TPE1", bytes_of({{1}, utf16_le("Artist")})),
      frame_v23("TYER", text_body(0, "2001")),
      frame_v23("TDAT", text_body(0, "0305")),
      frame_v23("TIME", text_body(0, "1422")),
      frame_v23("TORY", text_body(0, "1999")),
      frame_v23("TSIZ", text_body(0, "123456")),
      frame_v23("TRDA", text_body(0, "May 3rd")),
      frame_v23("TCON", text_body(0, "(17)Rock")),
      frame_v23("TRCK", text_body(0, "3/12\0"s)),
      frame_v23("COMM", bytes_of({{1}, bytes("eng"), {0xFF, 0xFE, 0, 0}, utf16_le("Nice")})),
      frame_v23("IPLS", text_body(0, "producer\0P"s)),
      frame_v23("RVAD", {3, 16, 0, 1, 0, 1}),
      frame_v23("APIC", bytes_of({{1}, bytes("image/png\0\x03"s), utf16_le("Cover"), {0x89, 'P'}})),
  });
  GenericTag tag = parse_ok(tag_bytes(3, frames, 0, 100));
  // Items carry the names of version 2.4 whatever the tag's version: TORY turns into TDOR and IPLS
  // into TIPL. The year, day and time frames collapse into one date, with "0305" read as day 03 of
  // month 05. The size frame and the free-text recording dates leave no item, while RVAD is kept
  // as bytes under its old name.
  std::vector<TagItem> expected = {
      text_item(ItemKey::track_title, "Caf\xC3\xA9"),
      text_item(ItemKey::track_artist, "Artist"),
      text_item(ItemKey::recording_date, "2001-05-03T14:22"),
      unknown_item("TDOR", ItemValue::of_text("1999")),
      text_item(ItemKey::genre, "Rock"),
      text_item(ItemKey::genre, "Rock"),
      text_item(ItemKey::track_number, "3"),
      text_item(ItemKey::track_total, "12"),
      text_item(ItemKey::comment, "Nice"),
      unknown_item("TIPL", ItemValue::of_text("producer")),
      unknown_item("TIPL", ItemValue::of_text("P")),
      unknown_item("RVAD", ItemValue::of_binary({3, 16, 0, 1, 0, 1})),
  };
  // text_item fills in only key and text, so the language is set afterwards; index 8 is the
  // comment. Its description in the frame is a bare byte order mark, which counts as empty.
  expected[8].language = "eng";
  EXPECT_EQ(tag.items(), expected);
  ASSERT_EQ(tag.pictures().size(), 1u);
  EXPECT_EQ(tag.pictures()[0],
            (EmbeddedPicture{{0x89, 'P'}, "Cover", PictureFormat::of(PictureFormat::Type::png), 3}));
}

// day_month holds DDMM and hour_minute HHMM; no value means that the frame is absent, which is not
// the same as a frame with bad content.
struct DateCase {
  std::string name;
  std::optional<std::string> day_month;
  std::optional<std::string> hour_minute;
  std::string year;
  std::string expected;
};

class Id3v2VersionsDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(Id3v2VersionsDate, MergesDayAndTimeIntoTheRecordingDate) {
  const DateCase& c = GetParam();
  // The time goes before the year and the day after it, so the merge cannot rely on the day and
  // time having been read by the time the year turns up.
  Bytes frames = frame_v23("TYER", text_body(0, c.year));
  if (c.hour_minute) frames = bytes_of({frame_v23("TIME", text_body(0, *c.hour_minute)), frames});
  if (c.day_month) frames = bytes_of({frames, frame_v23("TDAT", text_body(0, *c.day_month))});
  GenericTag tag = parse_ok(tag_bytes(3, frames));
  // The day and the time never stay as items of their own.
  EXPECT_EQ(tag.items(), std::vector<TagItem>{text_item(ItemKey::recording_date, c.expected)});
}

// Each part depends on the one before it. A time needs a valid day, so "3205" loses the 14:22 as
// well, and a day needs a year of four digits, so "01" stays alone. A bad part costs only itself
// and what follows: "2460" still leaves 2001-05-03.
INSTANTIATE_TEST_SUITE_P(
    Dates, Id3v2VersionsDate,
    ::testing::Values(DateCase{"day_and_time", "0305", "1422", "2001", "2001-05-03T14:22"},
                      DateCase{"day_only", "3112", std::nullopt, "2001", "2001-12-31"},
                      DateCase{"time_without_day", std::nullopt, "1422", "2001", "2001"},
                      DateCase{"bad_day", "3205", "1422", "2001", "2001"},
                      DateCase{"bad_month", "0313", std::nullopt, "2001", "2001"},
                      DateCase{"short_day", "305", std::nullopt, "2001", "2001"},
                      DateCase{"bad_time", "0305", "2460", "2001", "2001-05-03"},
                      DateCase{"year_not_four_digits", "0305", std::nullopt, "01", "01"}),
    [](const auto& info) { return info.param.name; });

TEST(Id3v2Versions, Version24KeepsDayFramesAsTheyAre) {
  // The merge depends on the version of the tag, not on the frame identifiers: in a 2.4 tag the
  // same day frame is merely an unknown text and the year stays a year.
  GenericTag tag = parse_ok(tag_bytes(4, bytes_of({frame_v24("TDRC", text_body(3, "2001")),
                                                 frame_v24("TDAT", text_body(3, "0305"))})));
  EXPECT_EQ(tag.items(), (std::vector<TagItem>{text_item(ItemKey::recording_date, "2001"),
                                               unknown_item("TDAT", ItemValue::of_text("0305"))}));
}

TEST(Id3v2Versions, ReadsAVersion22Tag) {
  Bytes frames = bytes_of({
      frame_v22("TT2", text_body(0, "Title")),
      frame_v22("TP1", bytes_of({{1}, utf16_le("Artist")})),
      frame_v22("TAL", text_body(0, "Album")),
      frame_v22("TYE", text_body(0, "1999")),
      frame_v22("TDA", text_body(0, "0102")),
      frame_v22("TRK", text_body(0, "3/12")),
      frame_v22("TPA", text_body(0, "1/2")),
      frame_v22("TCO", text_body(0, "(13)")),
      frame_v22("TXX", text_body(0, "ARTISTS\0A, B"s)),
      frame_v22("COM", bytes_of({{0}, bytes("eng\0Comment"s)})),
      frame_v22("TSS", text_body(0, "Enc")),
      frame_v22("WAR", bytes("http://a.example/")),
      frame_v22("UFI", bytes("owner\0id"s)),
      frame_v22("TRD", text_body(0, "May")),
      frame_v22("CRM", {1, 2, 3}),
      frame_v22("ZZZ", {1}),
      frame_v22("PIC", bytes_of({{0}, bytes("JPG\x03" "front\0"s), {0xFF, 0xD8}})),
      frame_v22("PIC", bytes_of({{0}, bytes("GIF\x03\0"s), {1}})),
      frame_v22("PIC", bytes_of({{0}, bytes("jpg\x03\0"s), {1}})),
      frame_v22("PIC", bytes_of({{1}, bytes("PNG\x04"), {0xFF, 0xFE, 0, 0}, {0x89}})),
  });
  GenericTag tag = parse_ok(tag_bytes(2, frames, 0, 16));
  // The three-letter identifiers come out under their four-letter names, such as TSSE for TSS. Day
  // and month are read as in version 2.3, so "0102" in 1999 is the first of February. The
  // recording dates, CRM and the unknown ZZZ leave no item, for they have no counterpart to be
  // stored under.
  std::vector<TagItem> expected = {
      text_item(ItemKey::track_title, "Title"),
      text_item(ItemKey::track_artist, "Artist"),
      text_item(ItemKey::album_title, "Album"),
      text_item(ItemKey::recording_date, "1999-02-01"),
      text_item(ItemKey::track_number, "3"),
      text_item(ItemKey::track_total, "12"),
      text_item(ItemKey::disc_number, "1"),
      text_item(ItemKey::disc_total, "2"),
      text_item(ItemKey::genre, "Pop"),
      text_item(ItemKey::track_artists, "A, B"),
      text_item(ItemKey::comment, "Comment"),
      unknown_item("TSSE", ItemValue::of_text("Enc")),
      unknown_item("WOAR", ItemValue::of_locator("http://a.example/")),
      unknown_item("UFID", ItemValue::of_binary(bytes("owner\0id"s))),
  };
  // Index 10 is the comment: two pairs of number and total, the merged date and five single texts
  // come before it.
  expected[10].language = "eng";
  EXPECT_EQ(tag.items(), expected);
  using Type = PictureFormat::Type;
  // Pictures of another image format do not decode and are dropped.
  EXPECT_EQ(tag.pictures(), (std::vector<EmbeddedPicture>{{{0xFF, 0xD8}, "front", PictureFormat::of(Type::jpeg), 3},
                                                          {{0x89}, std::nullopt, PictureFormat::of(Type::png), 4}}));
  // Written back, the picture is an APIC frame with the MIME text.
  Bytes rebuilt = frames_of(build_ok(tag));
  // The 2.2 frame said "JPG" in ISO-8859-1; the rebuilt one has a full MIME text and encoding 3,
  // so it is compared with a newly built frame and not with the input.
  Bytes apic = frame_v24("APIC", bytes_of({{3}, bytes("image/jpeg\0\x03" "front\0"s), {0xFF, 0xD8}}));
  // The picture lies among the frames of all the other items, so its bytes are searched for as one
  // run; a result equal to the end would mean that they are not there.
  EXPECT_NE(std::search(rebuilt.begin(), rebuilt.end(), apic.begin(), apic.end()), rebuilt.end());
}

// Version 2.3, as asked for: ISO-8859-1 where a frame's texts fit it, else UTF-16 with a byte order
// mark on every text, plain frame sizes, and the dates in the frames of 2.3.
TEST(Id3v2Versions, WritesVersion23) {
  // The texts are chosen to force both encodings: é exists in ISO-8859-1 but the euro sign does
  // not. Title and artist therefore come out differently within the same tag.
  GenericTag tag = tag_of({text_item(ItemKey::track_title, "Caf\xC3\xA9"), text_item(ItemKey::track_artist, "A"),
                           text_item(ItemKey::track_artist, "B\xE2\x82\xAC"), text_item(ItemKey::recording_date, "2004-03-14T10:30"),
                           unknown_item("TDOR", ItemValue::of_text("1999-05-01")), text_item(ItemKey::comment, "Nice"),
                           unknown_item("TIPL", ItemValue::of_text("producer")), unknown_item("TIPL", ItemValue::of_text("P"))});
  tag.pictures().push_back(EmbeddedPicture{{0x89, 'P'}, "\xC3\xA9t\xC3\xA9", PictureFormat::of(PictureFormat::Type::png), 4});
  Result<Bytes> built = build_tag(tag, TagLayout{3});
  ASSERT_TRUE(built.ok()) << built.error().text();
  // A byte order mark, then B and the euro sign U+20AC with the low byte first, hence AC 20.
  Bytes euro_b = {0xFF, 0xFE, 'B', 0, 0xAC, 0x20};
  // One artist that does not fit moves the whole frame to UTF-16, since a frame has a single
  // encoding byte; "A" gets a mark too. Texts are separated by a terminator, but the last has
  // none. The date is taken apart again, with March 14 written as "1403", and a comment without a
  // language gets "XXX". The picture's description fits ISO-8859-1, so its frame stays with
  // encoding 0.
  Bytes frames = bytes_of({
      frame_v23("TIT2", text_body(0, "Caf\xE9")),
      frame_v23("TPE1", bytes_of({{1, 0xFF, 0xFE, 'A', 0, 0, 0}, euro_b})),
      frame_v23("TYER", text_body(0, "2004")),
      frame_v23("TDAT", text_body(0, "1403")),
      frame_v23("TIME", text_body(0, "1030")),
      frame_v23("TORY", text_body(0, "1999")),
      frame_v23("COMM", bytes_of({{0}, bytes("XXX"), {0}, bytes("Nice")})),
      frame_v23("IPLS", text_body(0, "producer\0P"s)),
      frame_v23("APIC", bytes_of({{0}, bytes("image/png\0\x04\xE9t\xE9\0"s), {0x89, 'P'}})),
  });
  EXPECT_EQ(*built, tag_bytes(3, frames, 0, 1024));

  // Read back, it is the tag it was, but that the original date kept only its year.
  GenericTag read = parse_ok(*built);
  EXPECT_EQ(read.version(), 3);
  EXPECT_EQ(texts_of(read, ItemKey::track_artist), (std::vector<std::string>{"A", "B\xE2\x82\xAC"}));
  EXPECT_EQ(texts_of(read, ItemKey::recording_date), (std::vector<std::string>{"2004-03-14T10:30"}));
  // TORY has room for a year only, so the month and day of 1999-05-01 are gone after the round
  // trip.
  EXPECT_EQ(unknown_texts(read, "TDOR"), (std::vector<std::string>{"1999"}));
  EXPECT_EQ(read.pictures(), tag.pictures());
}

// Frames kept as bytes whose texts are UTF-8, which version 2.3 has not, get UTF-16 or
// ISO-8859-1; the others stay as they are.
TEST(Id3v2Versions, Version23WritesKeptTextFramesWithoutUtf8) {
  // The euro sign forces UTF-16, so description and lyrics each get a mark of their own, while the
  // three language letters stay single bytes.
  Bytes lyrics = bytes_of({{3}, bytes("eng"), bytes("d\0"s), bytes("\xE2\x82\xAC")});
  // Plain ASCII has the same bytes in UTF-8 and ISO-8859-1, so only the encoding byte changes
  // here, from 3 to 0.
  Bytes itunes = bytes_of({{3}, bytes("eng"), bytes("iTunNORM\0 0000"s)});
  Bytes url = bytes_of({{3}, bytes("site\0http://x"s)});
  // The 3 after the owner is data and not an encoding byte; a conversion that changed it would
  // damage the frame, so this one is expected back byte for byte.
  Bytes private_frame = bytes_of({bytes("owner\0"s), {3, 1, 2}});
  GenericTag tag = tag_of({unknown_item("USLT", ItemValue::of_binary(lyrics)), unknown_item("COMM", ItemValue::of_binary(itunes)),
                           unknown_item("WXXX", ItemValue::of_binary(url)), unknown_item("PRIV", ItemValue::of_binary(private_frame))});
  Result<Bytes> built = build_tag(tag, TagLayout{3});
  ASSERT_TRUE(built.ok()) << built.error().text();
  EXPECT_EQ(*built, tag_bytes(3, bytes_of({frame_v23("USLT", bytes_of({{1}, bytes("eng"), {0xFF, 0xFE, 'd', 0, 0, 0}, {0xFF, 0xFE, 0xAC, 0x20}})),
                                            frame_v23("COMM", bytes_of({{0}, bytes("eng"), bytes("iTunNORM\0 0000"s)})),
                                            frame_v23("WXXX", bytes_of({{0}, bytes("site\0http://x"s)})),
                                            frame_v23("PRIV", private_frame)}),
                              0, 1024));
}

TEST(Id3v2Versions, RefusesCompressedVersion22Tags) {
  // Flag 0x40 means compression in a 2.2 header, whereas in 2.3 and 2.4 it announces an extended
  // header. The frame itself is an ordinary one, so the flag alone causes the refusal.
  Result<GenericTag> parsed = parse_tag(tag_bytes(2, frame_v22("TT2", text_body(0, "T")), 0x40));
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().text(), "ID3v2: Encountered a compressed ID3v2.2 tag");
}

}  // namespace
}  // namespace sonitag::id3v2::testing
