// Reading tags of versions 2.2 and 2.3, built byte by byte as their writers lay them out.
#include <gtest/gtest.h>

#include <algorithm>

#include "id3v2_test_util.h"

namespace sonitag::id3v2::testing {
namespace {

// UTF-16 with a little-endian byte order mark and a terminator, as version 2.3 writers end texts.
Bytes utf16_le(std::string_view ascii) {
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
  expected[8].language = "eng";
  EXPECT_EQ(tag.items(), expected);
  ASSERT_EQ(tag.pictures().size(), 1u);
  EXPECT_EQ(tag.pictures()[0],
            (EmbeddedPicture{{0x89, 'P'}, "Cover", PictureFormat::of(PictureFormat::Type::png), 3}));
}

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
  Bytes frames = frame_v23("TYER", text_body(0, c.year));
  if (c.hour_minute) frames = bytes_of({frame_v23("TIME", text_body(0, *c.hour_minute)), frames});
  if (c.day_month) frames = bytes_of({frames, frame_v23("TDAT", text_body(0, *c.day_month))});
  GenericTag tag = parse_ok(tag_bytes(3, frames));
  // The day and the time never stay as items of their own.
  EXPECT_EQ(tag.items(), std::vector<TagItem>{text_item(ItemKey::recording_date, c.expected)});
}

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
  expected[10].language = "eng";
  EXPECT_EQ(tag.items(), expected);
  using Type = PictureFormat::Type;
  // Pictures of another image format do not decode and are dropped.
  EXPECT_EQ(tag.pictures(), (std::vector<EmbeddedPicture>{{{0xFF, 0xD8}, "front", PictureFormat::of(Type::jpeg), 3},
                                                          {{0x89}, std::nullopt, PictureFormat::of(Type::png), 4}}));
  // Written back, the picture is an APIC frame with the MIME text.
  Bytes rebuilt = frames_of(build_ok(tag));
  Bytes apic = frame_v24("APIC", bytes_of({{3}, bytes("image/jpeg\0\x03" "front\0"s), {0xFF, 0xD8}}));
  EXPECT_NE(std::search(rebuilt.begin(), rebuilt.end(), apic.begin(), apic.end()), rebuilt.end());
}

TEST(Id3v2Versions, RefusesCompressedVersion22Tags) {
  Result<GenericTag> parsed = parse_tag(tag_bytes(2, frame_v22("TT2", text_body(0, "T")), 0x40));
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().text(), "ID3v2: Encountered a compressed ID3v2.2 tag");
}

}  // namespace
}  // namespace sonitag::id3v2::testing
