// The frame walk: unsynchronisation, compression, frame flags, extended headers, damaged sizes.
#include <gtest/gtest.h>

#include "id3v2_test_util.h"

namespace sonitag::id3v2::testing {
namespace {

// Inserts a zero byte after every FF that is followed by a byte of 0xE0 or more, by a zero byte,
// or by nothing.
Bytes unsynchronise(const Bytes& data) {
  Bytes out;
  for (size_t i = 0; i < data.size(); ++i) {
    out.push_back(data[i]);
    // Looks at the input, not at the output, so an inserted zero does not lead to another one. FF
    // E0 becomes FF 00 E0, FF 00 becomes FF 00 00, and FF D8 stays; kImage grows from 9 bytes to
    // 12.
    if (data[i] == 0xFF && (i + 1 == data.size() || data[i + 1] >= 0xE0 || data[i + 1] == 0)) out.push_back(0);
  }
  return out;
}

// A picture whose bytes need unsynchronisation: FF D8 FF E0 and a trailing FF.
const Bytes kImage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0xFF, 0x00, 0xFF};
// Encoding byte 0, the MIME type with its terminator, picture type 3, an empty description with
// its terminator, then the image.
const Bytes kPictureBody = bytes_of({{0}, bytes("image/jpeg\0\x03\0"s), kImage});
// Both FF bytes need a zero after them, as FF and E9 are at least 0xE0. The stored body is two
// bytes longer than the plain one.
const Bytes kTitleBody = text_body(0, "\xFF\xFF\xE9");

// The title is expected in UTF-8, where the Latin-1 bytes FF FF E9 become C3 BF C3 BF C3 A9. A
// zero left in, or one taken out too many, changes the title or the image.
void expect_title_and_picture(const GenericTag& tag) {
  EXPECT_EQ(texts_of(tag, ItemKey::track_title), std::vector<std::string>{"\xC3\xBF\xC3\xBF\xC3\xA9"});
  ASSERT_EQ(tag.pictures().size(), 1u);
  EXPECT_EQ(tag.pictures()[0].data, kImage);
}

TEST(Id3v2FrameWalk, UndoesWholeTagUnsynchronisation) {
  for (uint8_t major : {2, 3}) {
    // Version 2.2 has three-letter frame IDs and a three-letter image format in place of the MIME
    // type, so its picture body is laid out separately.
    Bytes frames = major == 2 ? bytes_of({frame_v22("TT2", kTitleBody), frame_v22("PIC", bytes_of({{0}, bytes("JPG\x03\0"s), kImage}))})
                              : bytes_of({frame_v23("TIT2", kTitleBody), frame_v23("APIC", kPictureBody)});
    // The frame sizes count the bytes before unsynchronisation.
    expect_title_and_picture(parse_ok(tag_bytes(major, unsynchronise(frames), 0x80)));
  }
}

// In version 2.4 the frames are unsynchronised one by one and their sizes count the inserted
// zeros. The walk therefore has to step by the stored size and undo the zeros inside each body;
// undoing them over the whole tag first would make the sizes too large.
TEST(Id3v2FrameWalk, UndoesFrameUnsynchronisationOfVersion24) {
  // Frame flag: the sizes count the stored bytes.
  expect_title_and_picture(parse_ok(tag_bytes(4, bytes_of({frame_v24("TIT2", unsynchronise(kTitleBody), 0x02),
                                                         frame_v24("APIC", unsynchronise(kPictureBody), 0x02)}))));
  // Header flag: every frame is unsynchronised.
  expect_title_and_picture(parse_ok(tag_bytes(4, bytes_of({frame_v24("TIT2", unsynchronise(kTitleBody)),
                                                         frame_v24("APIC", unsynchronise(kPictureBody))}),
                                              0x80)));
  // Without a flag FF 00 stays as it is.
  GenericTag plain = parse_ok(tag_bytes(4, frame_v24("PRIV", {0xFF, 0x00, 0x01})));
  EXPECT_EQ(plain.items()[0].value.bytes, (Bytes{0xFF, 0x00, 0x01}));
}

// Flags add up: 0xA0 is compression 0x80 with group 0x20 in version 2.3, and 0x4B is group 0x40,
// compression 0x08, unsynchronisation 0x02 and length 0x01 in version 2.4. The group byte 0xFF is
// followed by the zero that begins the length, so it gets an inserted zero too; unsynchronisation
// must be undone before the leading bytes are taken off.
TEST(Id3v2FrameWalk, InflatesCompressedFrames) {
  // One encoding byte and 300 letters make 301 bytes, the size declared in both versions.
  Bytes text = text_body(0, std::string(300, 'a'));
  // Version 2.3: a 4-byte decompressed size, then the encryption and group bytes in flag order.
  Bytes v23 = bytes_of({frame_v23("TIT2", bytes_of({be(300 + 1, 4), zlib(text)}), 0x80),
                      frame_v23("TALB", bytes_of({be(4, 4), {7}, zlib(text_body(0, "Alb"))}), 0xA0)});
  // Version 2.4: group byte, then the data length indicator; unsynchronisation on top.
  Bytes v24 = bytes_of({frame_v24("TIT2", bytes_of({synchsafe(301), zlib(text)}), 0x09),
                      frame_v24("TALB", unsynchronise(bytes_of({{0xFF}, synchsafe(4), zlib(text_body(0, "Alb"))})), 0x4B),
                      // Compression without a data length indicator.
                      frame_v24("TPE1", zlib(text_body(0, "Art")), 0x08)});
  for (const Bytes& tag : {tag_bytes(3, v23), tag_bytes(4, v24)}) {
    GenericTag parsed = parse_ok(tag);
    EXPECT_EQ(texts_of(parsed, ItemKey::track_title), std::vector<std::string>{std::string(300, 'a')});
    EXPECT_EQ(texts_of(parsed, ItemKey::album_title), std::vector<std::string>{"Alb"});
  }
  // Checked apart from the loop because only the version 2.4 tag has this frame.
  EXPECT_EQ(texts_of(parse_ok(tag_bytes(4, v24)), ItemKey::track_artist), std::vector<std::string>{"Art"});
}

// Flag 0x41 puts a group byte and a four-byte length before the text, and 0x40 the group byte
// alone. Neither may leak into the text, even though nothing is compressed. A group byte taken for
// the encoding byte would spoil the title.
TEST(Id3v2FrameWalk, SkipsGroupAndLengthBytesOfPlainFrames) {
  GenericTag tag = parse_ok(tag_bytes(4, bytes_of({frame_v24("TIT2", bytes_of({{5}, synchsafe(2), text_body(0, "T")}), 0x41),
                                                 frame_v24("TALB", bytes_of({{5}, text_body(0, "A")}), 0x40)})));
  EXPECT_EQ(texts_of(tag, ItemKey::track_title), std::vector<std::string>{"T"});
  EXPECT_EQ(texts_of(tag, ItemKey::album_title), std::vector<std::string>{"A"});
  // In version 2.3 the group flag is 0x20.
  GenericTag v23 = parse_ok(tag_bytes(3, frame_v23("TIT2", bytes_of({{5}, text_body(0, "T")}), 0x20)));
  EXPECT_EQ(texts_of(v23, ItemKey::track_title), std::vector<std::string>{"T"});
}

// Encryption is flag 0x40 in version 2.3 and 0x04 in version 2.4, where 0x05 adds the length
// indicator. The frame after the encrypted one must still be read, which shows that the walk steps
// over the body by its size.
TEST(Id3v2FrameWalk, DropsEncryptedFrames) {
  GenericTag v23 = parse_ok(tag_bytes(3, bytes_of({frame_v23("TIT2", bytes_of({{0x80}, text_body(0, "x")}), 0x40),
                                                 frame_v23("TALB", text_body(0, "A"))})));
  GenericTag v24 = parse_ok(tag_bytes(4, bytes_of({frame_v24("TIT2", bytes_of({{0x80}, synchsafe(2), text_body(0, "x")}), 0x05),
                                                 frame_v24("TALB", text_body(0, "A"))})));
  for (const GenericTag* tag : {&v23, &v24}) {
    // Comparing the full item list also shows that the encrypted title leaves no item of another
    // kind behind.
    EXPECT_EQ(tag->items(), std::vector<TagItem>{text_item(ItemKey::album_title, "A")});
  }
}

// A frame whose body cannot be unpacked, and the warning it must leave. The major version picks
// the layout of the tag and of the frame that follows.
struct DecompressionCase {
  std::string name;
  uint8_t major;
  Bytes frame;
  std::string text;
};

class Id3v2FrameWalkDecompression : public ::testing::TestWithParam<DecompressionCase> {};

// The frame that does not decode is left out with its text; the frames after it are read.
TEST_P(Id3v2FrameWalkDecompression, SkipsTheFrameWithItsText) {
  const uint8_t major = GetParam().major;
  Bytes after = major == 3 ? frame_v23("TALB", text_body(0, "A")) : frame_v24("TALB", text_body(0, "A"));
  GenericTag tag = parse_ok(tag_bytes(major, bytes_of({GetParam().frame, after})));
  EXPECT_EQ(tag.items(), std::vector<TagItem>{text_item(ItemKey::album_title, "A")});
  // The failing frame comes first in the tag, so its warning points right behind the tag header.
  EXPECT_EQ(tag.warnings(), (std::vector<ReadWarning>{{GetParam().text, kHeaderSize}}));
}

// 100001 bytes with the encoding byte. The cases below declare sizes under, equal to and far above
// this.
const Bytes kLong = text_body(0, std::string(100000, 'x'));
// Has to be longer than 40 bytes, since one case keeps just the first 40 as a stream that is cut
// short.
const Bytes kLongZ = zlib(kLong);

// The declared size is a limit on the output: 5 or 99999 is too little for 100001 bytes, so
// unpacking fails instead of returning a shortened text. With 100001 declared and the stream cut,
// the size is right but the data runs out. 0xFFFFFFFF is refused for the size itself, and a
// two-byte body cannot hold the four-byte length that its flag announces.
INSTANTIATE_TEST_SUITE_P(
    Failures, Id3v2FrameWalkDecompression,
    ::testing::Values(
        DecompressionCase{"beyond_declared_size", 4, frame_v24("TIT2", bytes_of({synchsafe(5), kLongZ}), 0x09),
                          "ID3v2: Failed to decompress frame: the data exceeds its declared size"},
        DecompressionCase{"v23_beyond_declared_size", 3, frame_v23("TIT2", bytes_of({be(99999, 4), kLongZ}), 0x80),
                          "ID3v2: Failed to decompress frame: the data exceeds its declared size"},
        DecompressionCase{"not_zlib", 4, frame_v24("TIT2", bytes_of({synchsafe(5), bytes("plain text")}), 0x09),
                          "ID3v2: Failed to decompress frame: invalid zlib data"},
        DecompressionCase{"stream_cut_short", 4,
                          frame_v24("TIT2", bytes_of({synchsafe(100001), Bytes(kLongZ.begin(), kLongZ.begin() + 40)}), 0x09),
                          "ID3v2: Failed to decompress frame: the zlib stream ends early"},
        DecompressionCase{"declared_beyond_any_tag", 3, frame_v23("TIT2", bytes_of({be(0xFFFFFFFF, 4), kLongZ}), 0x80),
                          "Attempted to read/write an abnormally large amount of data"},
        DecompressionCase{"no_room_for_length", 4, frame_v24("TIT2", {1, 2}, 0x01),
                          "ID3v2: Frame isn't long enough to extract the necessary information"},
        DecompressionCase{"v23_no_room_for_size", 3, frame_v23("TIT2", {1, 2}, 0x80),
                          "ID3v2: Frame isn't long enough to extract the necessary information"}),
    [](const auto& info) { return info.param.name; });

// An extended header placed before one title frame, and whether its size is acceptable.
struct ExtendedCase {
  std::string name;
  uint8_t major;
  Bytes extended;
  bool valid;
};

class Id3v2FrameWalkExtended : public ::testing::TestWithParam<ExtendedCase> {};

TEST_P(Id3v2FrameWalkExtended, IsSkippedOrRefused) {
  const ExtendedCase& c = GetParam();
  Bytes frame = c.major == 3 ? frame_v23("TIT2", text_body(0, "T")) : frame_v24("TIT2", text_body(0, "T"));
  // Header flag 0x40 announces the extended header; without it these bytes would be walked as
  // frames.
  Result<GenericTag> parsed = parse_tag(tag_bytes(c.major, bytes_of({c.extended, frame}), 0x40));
  if (c.valid) {
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    // The title reads only if the walk resumes exactly behind the extended header.
    EXPECT_EQ(texts_of(*parsed, ItemKey::track_title), std::vector<std::string>{"T"});
  } else {
    ASSERT_FALSE(parsed.ok());
    // Sizes that are too small, too large or not synchsafe share one error, and they fail the
    // parse instead of leaving a warning.
    EXPECT_EQ(parsed.error().text(), "ID3v2: Found an extended header with an invalid size");
  }
}

// In version 2.3 a size of 6 covers 4 + 6 = 10 bytes, and 10 covers 14. In version 2.4 a size of 6
// is the whole header and 7 adds one data byte. 00 00 01 00 is 256 as a plain number and 128 as
// synchsafe, both more than the 18 bytes the tag holds after its own header; 0x86 has its top bit
// set, so it is not synchsafe.
INSTANTIATE_TEST_SUITE_P(
    Headers, Id3v2FrameWalkExtended,
    ::testing::Values(
        // Version 2.3: the size excludes its own four bytes (flags and padding size; CRC with 10).
        ExtendedCase{"v23", 3, {0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, true},
        ExtendedCase{"v23_crc", 3, {0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 1, 2, 3, 4}, true},
        ExtendedCase{"v23_too_small", 3, {0, 0, 0, 2, 0, 0}, false},
        ExtendedCase{"v23_beyond_tag", 3, {0, 0, 1, 0, 0, 0}, false},
        // Version 2.4: a synchsafe size that includes itself.
        ExtendedCase{"v24", 4, {0, 0, 0, 6, 1, 0}, true},
        ExtendedCase{"v24_with_data", 4, {0, 0, 0, 7, 1, 0x10, 5}, true},
        ExtendedCase{"v24_too_small", 4, {0, 0, 0, 4, 1, 0}, false},
        ExtendedCase{"v24_not_synchsafe", 4, {0, 0, 0, 0x86, 1, 0}, false},
        ExtendedCase{"v24_beyond_tag", 4, {0, 0, 1, 0, 1, 0}, false}),
    [](const auto& info) { return info.param.name; });

TEST(Id3v2FrameWalk, TakesPlainSizesThatVersion24WritersLeft) {
  // 256 as plain bytes 00 00 01 00 reads as 128 when synchsafe, which lands inside the body.
  Bytes long_body = text_body(0, std::string(255, 'a'));
  // Builds a version 2.4 frame whose size is a plain big-endian number instead of a synchsafe one.
  auto plain_frame = [](std::string_view id, const Bytes& body) {
    return bytes_of({bytes(id), be(static_cast<uint32_t>(body.size()), 4), {0, 0}, body});
  };
  // 200 (00 00 00 C8) is not synchsafe at all.
  Bytes other_body = text_body(0, std::string(199, 'b'));
  // The artist frame has a regular size and comes last, so it is found only if the walk stepped
  // correctly over both plain sizes.
  GenericTag tag = parse_ok(tag_bytes(4, bytes_of({plain_frame("TIT2", long_body), plain_frame("TALB", other_body),
                                                 frame_v24("TPE1", text_body(0, "A"))}), 0, 10));
  EXPECT_EQ(texts_of(tag, ItemKey::track_title), std::vector<std::string>{std::string(255, 'a')});
  EXPECT_EQ(texts_of(tag, ItemKey::album_title), std::vector<std::string>{std::string(199, 'b')});
  EXPECT_EQ(texts_of(tag, ItemKey::track_artist), std::vector<std::string>{"A"});

  // A synchsafe size that leads to the next frame wins.
  Bytes synchsafe_body = bytes_of({text_body(0, std::string(127, 'c')), bytes("TALB"), Bytes(124, 'c')});
  // The body is 128 + 4 + 124 = 256 bytes, stored as 00 00 02 00. Read as a plain number that is
  // 512, past the end of the tag, while the synchsafe reading lands on TPE1. The "TALB" inside the
  // body is just data.
  GenericTag preferred = parse_ok(tag_bytes(4, bytes_of({frame_v24("TIT2", synchsafe_body), frame_v24("TPE1", text_body(0, "A"))})));
  EXPECT_EQ(texts_of(preferred, ItemKey::track_artist), std::vector<std::string>{"A"});
}

// A damaged tag that must still parse. The titles come in file order, so a missing "two" means the
// walk ended at the damage, and its presence means the damage was stepped over.
struct DamageCase {
  std::string name;
  Bytes tag;
  std::vector<std::string> titles;    // what still reads
  std::vector<std::string> warnings;  // what the walk stepped over
};

class Id3v2FrameWalkDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Id3v2FrameWalkDamage, StopsOrSkipsWithoutFailing) {
  // Damage inside the frames is not an error here: the parse has to succeed and report through
  // warnings.
  GenericTag tag = parse_ok(GetParam().tag);
  // TIT1 is looked up as an unknown frame. The version 2.2 cases store TT1, which has to come out
  // under the four-letter ID.
  EXPECT_EQ(unknown_texts(tag, "TIT1"), GetParam().titles);
  EXPECT_EQ(warning_texts(tag), GetParam().warnings);
}

// These two frames stand before and after the damage in most version 2.4 cases.
const Bytes kOne = frame_v24("TIT1", text_body(0, "one"));
const Bytes kTwo = frame_v24("TIT1", text_body(0, "two"));
const std::string kBadSize = "ID3v2: Encountered an invalid item size, either too big or too small to be valid";

// An invalid ID is stepped over when its size leads to another frame or to padding. In the case
// that leads nowhere, size 2 lands on "cdef", so "two" stays unread. Zero bytes and a header cut
// off by the end of the tag end the walk silently, while a size beyond the tag ends it with a
// warning. A well-formed but unknown version 2.2 ID is dropped without one.
INSTANTIATE_TEST_SUITE_P(
    Damage, Id3v2FrameWalkDamage,
    ::testing::Values(
        DamageCase{"zero_size_frame_skipped", tag_bytes(4, bytes_of({kOne, frame_v24("TIT2", {}), kTwo})), {"one", "two"},
                   {"ID3v2: Frame `TIT2` is empty"}},
        DamageCase{"invalid_id_skipped_by_its_size", tag_bytes(4, bytes_of({kOne, frame_v24("ti t", text_body(0, "x")), kTwo})),
                   {"one", "two"}, {"ID3v2: Failed to parse a frame ID: 0x74692074"}},
        DamageCase{"invalid_id_before_padding", tag_bytes(4, bytes_of({kOne, frame_v24("\x9A\x01z!", {0, 1})}), 0, 30),
                   {"one"}, {"ID3v2: Failed to parse a frame ID: 0x9a017a21"}},
        // A size that leads into the middle of something is no frame's: the walk ends there.
        DamageCase{"invalid_id_leading_nowhere_ends_walk",
                   tag_bytes(4, bytes_of({kOne, bytes("\xFFjun"), synchsafe(2), {0, 0}, bytes("abcdef"), kTwo})), {"one"},
                   {"ID3v2: Failed to parse a frame ID: 0xff6a756e"}},
        DamageCase{"padding_ends_walk", tag_bytes(4, bytes_of({kOne, Bytes(20, 0), kTwo})), {"one"}, {}},
        DamageCase{"size_beyond_tag_ends_walk",
                   tag_bytes(4, bytes_of({kOne, bytes("TIT1"), synchsafe(1000), {0, 0}, text_body(0, "x")})), {"one"},
                   {kBadSize}},
        DamageCase{"partial_frame_header_at_end", tag_bytes(4, bytes_of({kOne, bytes("TIT1\0"s)})), {"one"}, {}},
        DamageCase{"frames_after_declared_size_ignored",
                   bytes_of({tag_bytes(4, kOne), kTwo}), {"one"}, {}},
        DamageCase{"v22_ids_dropped_when_unknown",
                   tag_bytes(2, bytes_of({frame_v22("XXX", {1}), frame_v22("TT1", text_body(0, "one"))})), {"one"}, {}},
        DamageCase{"v22_invalid_id_skipped",
                   tag_bytes(2, bytes_of({frame_v22("x-y", {1}), frame_v22("TT1", text_body(0, "one"))})), {"one"},
                   {"ID3v2: Failed to parse a frame ID: 0x782d79"}},
        DamageCase{"v23_size_beyond_tag",
                   tag_bytes(3, bytes_of({frame_v23("TIT1", text_body(0, "one")), bytes("TIT1"), be(0x7FFFFFFF, 4), {0, 0}})),
                   {"one"}, {kBadSize}},
        DamageCase{"v23_encrypted", tag_bytes(3, bytes_of({frame_v23("TIT1", {0x80, 1}, 0x40), frame_v23("TIT1", text_body(0, "two"))})),
                   {"two"}, {"ID3v2: Frame `TIT1` is encrypted"}},
        DamageCase{"v24_encrypted_without_length",
                   tag_bytes(4, bytes_of({frame_v24("TIT1", {0x80, 1}, 0x04), kTwo})), {"two"},
                   {"ID3v2: Encountered an encrypted frame without a data length indicator"}}),
    [](const auto& info) { return info.param.name; });

// Each warning points at the header of the frame stepped over, counted from the tag's start (and
// from the file's, given the tag's offset); in a tag unsynchronised as a whole, at the tag.
TEST(Id3v2FrameWalk, WarningsPointAtTheFramesSkipped) {
  const Bytes empty = frame_v24("TALB", {});
  GenericTag tag = parse_ok(tag_bytes(4, bytes_of({kOne, empty, kTwo, empty})));
  // kOne takes 10 + 4 = 14 bytes, so the first empty frame is at 10 + 14 = 24 and the second at 24
  // + 10 + 14 = 48.
  const uint64_t first = kHeaderSize + kOne.size();
  const uint64_t second = first + empty.size() + kTwo.size();
  const std::string text = "ID3v2: Frame `TALB` is empty";
  EXPECT_EQ(tag.warnings(), (std::vector<ReadWarning>{{text, first}, {text, second}}));

  // The last argument is the tag's offset in the file, which is added to the position: 1000 + 24 =
  // 1024.
  Result<GenericTag> in_file = parse_tag(tag_bytes(4, bytes_of({kOne, empty})), StoredView::skip, 1000);
  ASSERT_TRUE(in_file.ok());
  EXPECT_EQ(in_file->warnings(), (std::vector<ReadWarning>{{text, 1000 + first}}));

  // After an extended header, past it.
  Bytes extended = {0, 0, 0, 6, 1, 0};
  GenericTag after_extended = parse_ok(tag_bytes(4, bytes_of({extended, empty}), 0x40));
  // The extended header counts its own size, so the frame is at 10 + 6 = 16.
  EXPECT_EQ(after_extended.warnings(), (std::vector<ReadWarning>{{text, kHeaderSize + extended.size()}}));

  GenericTag unsynchronised = parse_ok(tag_bytes(3, bytes_of({frame_v23("TIT1", text_body(0, "one")), frame_v23("TALB", {})}), 0x80));
  // Once the inserted zeros are taken out, positions among the frames no longer match the stored
  // bytes, so the warning falls back to the tag's start.
  EXPECT_EQ(unsynchronised.warnings(), (std::vector<ReadWarning>{{text, 0}}));
}

TEST(Id3v2FrameWalk, FooterFollowsTheDeclaredSize) {
  // Flag 0x10 promises a ten-byte footer that repeats the header with "3DI". The declared size
  // leaves it out: 10 + 14 + 10 = 34 bytes in all, with 14 declared.
  Bytes tag = bytes_of({tag_bytes(4, kOne, 0x10), bytes("3DI\x04\0\x10"s), synchsafe(static_cast<uint32_t>(kOne.size()))});
  SpanSource source(tag);
  Result<std::optional<uint64_t>> size = tag_size_at(source, 0);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(*size, std::optional<uint64_t>(tag.size()));
  EXPECT_EQ(unknown_texts(parse_ok(tag), "TIT1"), std::vector<std::string>{"one"});
  // Without its footer the tag is incomplete.
  EXPECT_FALSE(parse_tag(Bytes(tag.begin(), tag.end() - 10)).ok());
}

}  // namespace
}  // namespace sonitag::id3v2::testing
