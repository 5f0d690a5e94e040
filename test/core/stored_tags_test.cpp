// The stored view of each tag format, from layouts built byte by byte: native keys as stored,
// every value, languages and descriptions, binary items, and pictures with what their format
// records. And the guarantee that keeping it changes nothing of what the ten functions read.
#include <gtest/gtest.h>

#include "ape_bytes.h"
#include "containers/ape/ape_fields.h"
#include "containers/ape/ape_file.h"
#include "containers/asf/asf_tag.h"
#include "containers/base64.h"
#include "containers/flac/flac_file.h"
#include "containers/identify.h"
#include "containers/mp4/ilst_reader.h"
#include "containers/read_tag_set.h"
#include "containers/vorbis/vorbis_comments.h"
#include "flac_test_support.h"
#include "id3v2_test_util.h"
#include "mp4_test_atoms.h"
#include "util/metadata_operations.h"

namespace sonitag {
namespace {

using id3v2::testing::frame_v22;
using id3v2::testing::frame_v23;
using id3v2::testing::frame_v24;
using id3v2::testing::tag_bytes;
using id3v2::testing::text_body;
using namespace std::string_literals;
using test::bytes_of;
using test::repeated;

StoredItem text(std::string key, std::string value, std::optional<std::string> description = std::nullopt,
                std::optional<std::string> language = std::nullopt) {
  StoredItem item = StoredItem::of_text(std::move(key), std::move(value));
  item.description = std::move(description);
  item.language = std::move(language);
  return item;
}

StoredItem binary(std::string key, const Bytes& bytes) { return StoredItem::of_bytes(std::move(key), bytes); }

// A stored picture as a parser gives it: with its own bytes, or none and the place of the same
// picture among the generic tag's.
StoredPicture picture(uint8_t kind, std::string mime, std::string description, std::optional<uint32_t> width,
                      std::optional<uint32_t> height, Bytes data, std::optional<size_t> generic_picture = std::nullopt) {
  StoredPicture p;
  p.kind = kind;
  p.mime_type = std::move(mime);
  p.description = std::move(description);
  p.width = width;
  p.height = height;
  p.data = std::move(data);
  p.generic_picture = generic_picture;
  return p;
}

StoredTag stored_id3v2(const Bytes& tag) {
  auto parsed = id3v2::parse_tag(tag, StoredView::keep);
  EXPECT_TRUE(parsed.ok());
  if (!parsed.ok() || !parsed->stored()) return {};
  return *parsed->stored();
}

const Bytes kJpeg = bytes_of({0xFF, 0xD8, 0xFF, 0xE0}, "jpeg bytes");
const Bytes kPng = bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "png bytes");

TEST(StoredId3v2, Version24FramesGiveEveryValueWithItsLanguageAndDescription) {
  Bytes priv = bytes_of("owner", {0}, {1, 2, 3});
  Bytes frames = bytes_of(
      {frame_v24("TPE1", text_body(3, "One\0Two"s)), frame_v24("TXXX", text_body(3, "MusicBrainz Album Id\0id"s)),
       frame_v24("COMM", bytes_of({1}, "fra", {0xFF, 0xFE, 'd', 0, 0, 0}, {0xFF, 0xFE, 'x', 0, 0, 0, 0xFF, 0xFE, 'y', 0})),
       frame_v24("USLT", bytes_of({0}, "eng", {0}, "la la")), frame_v24("WXXX", bytes_of({0}, "site", {0}, "http://a.example")),
       frame_v24("WOAR", bytes_of("http://b.example")), frame_v24("PRIV", priv),
       // An encoding byte that is none of the four: the frame is kept as its body.
       frame_v24("TALB", bytes_of({7}, "x")),
       frame_v24("APIC", bytes_of({3}, "image/jpg", {0, 4}, "back", {0}, kJpeg)),
       // A picture without the terminator of its description.
       frame_v24("APIC", bytes_of({0}, "image/png", {0, 3}, "no end"))});
  StoredTag stored = stored_id3v2(tag_bytes(4, frames));
  EXPECT_EQ(stored.format, "ID3v2.4");
  std::vector<StoredItem> expected = {
      text("TPE1", "One"), text("TPE1", "Two"), text("TXXX", "id", "MusicBrainz Album Id"),
      text("COMM", "x", "d", "fra"), text("COMM", "y", "d", "fra"), text("USLT", "la la", "", "eng"),
      text("WXXX", "http://a.example", "site"), text("WOAR", "http://b.example"), binary("PRIV", priv),
      binary("TALB", bytes_of({7}, "x")), binary("APIC", bytes_of({0}, "image/png", {0, 3}, "no end"))};
  EXPECT_EQ(stored.items, expected);
  ASSERT_EQ(stored.pictures.size(), 1u);
  // The MIME text as stored, not as the generic tag normalises it.
  // The generic tag holds the same picture first: the stored one points there.
  EXPECT_EQ(stored.pictures[0], picture(4, "image/jpg", "back", std::nullopt, std::nullopt, {}, 0));
}

TEST(StoredId3v2, OlderVersionsKeepTheirOwnFrameIdentifiers) {
  // Version 2.3: the year and day stay apart, and TSIZ, which has no version 2.4 form, stays.
  StoredTag v23 = stored_id3v2(tag_bytes(3, bytes_of({frame_v23("TYER", text_body(0, "2004")), frame_v23("TDAT", text_body(0, "1403")),
                                                      frame_v23("TSIZ", text_body(0, "99"))})));
  EXPECT_EQ(v23.format, "ID3v2.3");
  EXPECT_EQ(v23.items, (std::vector<StoredItem>{text("TYER", "2004"), text("TDAT", "1403"), text("TSIZ", "99")}));
  // Such a frame that would have to be inflated is left out, so that its damage fails no read.
  Bytes damaged = tag_bytes(3, bytes_of({frame_v23("TSIZ", bytes_of({0, 0, 0, 9}, "not zlib"), 0x80), frame_v23("TIT2", text_body(0, "T"))}));
  EXPECT_EQ(stored_id3v2(damaged).items, (std::vector<StoredItem>{text("TIT2", "T")}));

  // Version 2.2: three-letter identifiers, the picture's image format as a MIME type, and frames
  // without a version 2.4 form as text or bytes.
  StoredTag v22 = stored_id3v2(tag_bytes(2, bytes_of({frame_v22("TT2", text_body(0, "Title")), frame_v22("TRD", text_body(0, "May")),
                                                      frame_v22("CRM", bytes_of("owner", {0, 9})),
                                                      frame_v22("COM", bytes_of({0}, "eng", {0}, "c")),
                                                      frame_v22("PIC", bytes_of({0}, "PNG", {3}, "front", {0}, kPng)),
                                                      frame_v22("PIC", bytes_of({0}, "GIF", {4}, {0}, "gif"))})));
  EXPECT_EQ(v22.format, "ID3v2.2");
  EXPECT_EQ(v22.items, (std::vector<StoredItem>{text("TT2", "Title"), text("TRD", "May"), binary("CRM", bytes_of("owner", {0, 9})),
                                                text("COM", "c", "", "eng")}));
  // The generic tag refuses a version 2.2 image format other than JPG and PNG: that picture is
  // the stored view's alone, with bytes of its own.
  EXPECT_EQ(v22.pictures, (std::vector<StoredPicture>{picture(3, "image/png", "front", std::nullopt, std::nullopt, {}, 0),
                                                      picture(4, "image/gif", "", std::nullopt, std::nullopt, bytes_of("gif"))}));
}

TEST(StoredApe, TextValuesOneByOneCoversAsPicturesBinaryAsBytesAndTheVersion) {
  Bytes cover = bytes_of("cover.jpg", {0}, kJpeg);
  std::vector<ape::RawItem> items = {{"Artist", ape::ValueType::text, false, id3v2::testing::bytes("A\0B"s)},
                                     {"Cover Art (Front)", ape::ValueType::binary, false, cover},
                                     {"Related", ape::ValueType::locator, false, bytes_of("http://c.example")},
                                     {"COVER ART (BACK)", ape::ValueType::binary, false, bytes_of("b.gif", {0}, "GIF89a")},
                                     {"Cover Art (Media)", ape::ValueType::binary, false, bytes_of("no name")},
                                     {"Track", ape::ValueType::text, false, bytes_of("3/12")}};
  StoredTag stored = ape::stored_from_items(items, false);
  EXPECT_EQ(stored.format, "APEv2");
  // An item that holds no named image stays an item.
  EXPECT_EQ(stored.items, (std::vector<StoredItem>{text("Artist", "A"), text("Artist", "B"), text("Related", "http://c.example"),
                                                   binary("Cover Art (Media)", bytes_of("no name")), text("Track", "3/12")}));
  // The front cover lends the generic tag's bytes; the others have their own.
  EXPECT_EQ(stored.pictures, (std::vector<StoredPicture>{picture(3, "", "cover.jpg", std::nullopt, std::nullopt, {}, 0),
                                                         picture(4, "", "b.gif", std::nullopt, std::nullopt, bytes_of("GIF89a"))}));
  // Described, every cover keeps its size and the MIME text of its bytes instead of the bytes.
  StoredTag described = ape::stored_from_items(items, false, PictureData::described);
  EXPECT_EQ(described.items, stored.items);
  StoredPicture front = picture(3, "image/jpeg", "cover.jpg", std::nullopt, std::nullopt, {}, 0);
  front.size = static_cast<uint32_t>(kJpeg.size());
  StoredPicture back = picture(4, "image/gif", "b.gif", std::nullopt, std::nullopt, {});
  back.size = 6;
  EXPECT_EQ(described.pictures, (std::vector<StoredPicture>{front, back}));

  // The version comes from the tag read at the end of a stream.
  Bytes file = bytes_of(test::mpeg_audio(), test::ape_v1_tag({test::ape_item("Title", "Old")}));
  SpanSource source(file);
  auto tag = test::read_ape_tag(source, StoredView::keep);
  ASSERT_TRUE(tag.ok() && tag->has_value() && (*tag)->stored());
  EXPECT_EQ((*tag)->stored()->format, "APEv1");
  EXPECT_EQ((*tag)->stored()->items, (std::vector<StoredItem>{text("Title", "Old")}));
}

StoredTag stored_ilst(const Bytes& items) {
  GenericTag tag = mp4::parse_ilst(items, StoredView::keep);
  return tag.stored() ? *tag.stored() : StoredTag{};
}

TEST(StoredMp4, AtomsByTheirIdentifiersWithNumbersAsText) {
  using test::atom;
  using test::data_atom;
  Bytes freeform = atom("----", bytes_of(test::full_atom("mean", bytes_of("com.apple.iTunes")), test::full_atom("name", bytes_of("Blob")),
                                         data_atom(0, {1, 2})));
  Bytes items = test::joined({
      test::text_item("\xA9nam", "Title"),
      atom("\xA9" "ART", bytes_of(data_atom(1, bytes_of("One")), data_atom(1, bytes_of("Two")))),
      atom("trkn", data_atom(0, {0, 0, 0, 3, 0, 12, 0, 0})),
      atom("disk", data_atom(0, {0, 0, 0, 1, 0, 0})),
      atom("tmpo", data_atom(21, {0, 120})),
      atom("cpil", data_atom(0, {1})),
      atom("rtng", data_atom(21, {0xFF})),
      atom("gnre", data_atom(0, {0, 18})),
      freeform,
      atom("covr", bytes_of(data_atom(13, kJpeg), data_atom(0, kPng))),
      // A cover of a type code that is no image type: the generic tag drops the atom.
      atom("covr", data_atom(99, bytes_of("odd"))),
      // A data atom of another version: the atom does not parse and is kept as its body.
      atom("\xA9" "day", bytes_of({0, 0, 0, 16}, "data", {1, 0, 0, 1, 0, 0, 0, 0})),
  });
  StoredTag stored = stored_ilst(items);
  EXPECT_EQ(stored.format, "MP4 item list");
  std::vector<StoredItem> expected = {
      text("\u00A9nam", "Title"), text("\u00A9" "ART", "One"), text("\u00A9" "ART", "Two"), text("trkn", "3/12"), text("disk", "1/0"),
      text("tmpo", "120"), text("cpil", "1"), text("rtng", "-1"), text("gnre", "18"),
      binary("----:com.apple.iTunes:Blob", {1, 2}),
      binary("\u00A9" "day", bytes_of({0, 0, 0, 16}, "data", {1, 0, 0, 1, 0, 0, 0, 0}))};
  EXPECT_EQ(stored.items, expected);
  // The first cover is the front cover; a cover of no declared format has no MIME type yet.
  EXPECT_EQ(stored.pictures, (std::vector<StoredPicture>{picture(3, "image/jpeg", "", std::nullopt, std::nullopt, {}, 0),
                                                         picture(0, "", "", std::nullopt, std::nullopt, {}, 1),
                                                         picture(0, "", "", std::nullopt, std::nullopt, bytes_of("odd"))}));
}

Bytes picture_block(uint32_t type, std::string_view mime, std::string_view description, uint32_t width, uint32_t height,
                    const Bytes& data) {
  Bytes block;
  ByteWriter w(block);
  w.put_u32_be(type);
  w.put_u32_be(static_cast<uint32_t>(mime.size()));
  w.put_text(mime);
  w.put_u32_be(static_cast<uint32_t>(description.size()));
  w.put_text(description);
  for (uint32_t value : {width, height, 24u, 0u}) w.put_u32_be(value);
  w.put_u32_be(static_cast<uint32_t>(data.size()));
  w.put_bytes(data);
  return block;
}

TEST(StoredVorbisComments, FieldsAsStoredAndPicturesWithTheirRecordedSize) {
  std::string field_picture = "METADATA_BLOCK_PICTURE=" + base64_encode(picture_block(0x103, "image/jpg", "in a field", 300, 200, kJpeg));
  std::string legacy = "COVERART=" + base64_encode(kPng);
  Bytes comments = test::comment_block("vendor", {"title=Lower", "TITLE=Upper", field_picture, "METADATA_BLOCK_PICTURE=not base64!", legacy});
  Bytes block_picture = picture_block(4, "image/png", "", 16, 16, kPng);
  Bytes file = test::flac_stream({test::stream_info(), {flac::kVorbisComment, comments}, {flac::kPicture, block_picture}}, repeated(16, 0));
  SpanSource source(file);
  auto tags = test::read_tags(source, ContainerKind::flac, StoredView::keep);
  ASSERT_TRUE(tags.ok());
  ASSERT_EQ(tags->size(), 1u);
  const StoredTag& stored = *tags->front().stored();
  EXPECT_EQ(stored.format, "Vorbis comments");
  // A picture field that does not decode stays a field.
  EXPECT_EQ(stored.items, (std::vector<StoredItem>{text("title", "Lower"), text("TITLE", "Upper"),
                                                   text("METADATA_BLOCK_PICTURE", "not base64!")}));
  // Field pictures first, then the PICTURE blocks; only the last byte of the type counts.
  // All three are the generic tag's too, the block's after the fields'.
  EXPECT_EQ(stored.pictures, (std::vector<StoredPicture>{picture(3, "image/jpg", "in a field", 300, 200, {}, 0),
                                                         picture(0, "", "", std::nullopt, std::nullopt, {}, 1),
                                                         picture(4, "image/png", "", 16, 16, {}, 2)}));
}

// Keeping the stored views changes none of the generic tags, whose fields the ten functions return.
TEST(StoredAsf, AttributesByNameWithNumbersAsTextAndPicturesApart) {
  // A WM/Picture value: a front cover, 10 bytes, "image/png" and "Cover" as NUL-terminated UTF-16.
  auto utf16z = [](std::string_view text) {
    Bytes out;
    for (char c : text) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
    return bytes_of(out, {0, 0});
  };
  const Bytes cover = bytes_of({3}, {static_cast<uint8_t>(kPng.size()), 0, 0, 0}, utf16z("image/png"), utf16z("Cover"), kPng);
  const Bytes cut = Bytes(cover.begin(), cover.end() - 1);
  auto attribute = [](std::string name, asf::ValueType type, std::string text, uint64_t number, Bytes bytes) {
    return asf::Attribute{.name = std::move(name), .type = type, .text = std::move(text), .number = number,
                          .bytes = std::move(bytes)};
  };
  using asf::ValueType;
  std::vector<asf::Attribute> attributes = {
      attribute("Title", ValueType::unicode, "Song", 0, {}),
      attribute("WM/TrackNumber", ValueType::dword, {}, 7, {}),
      attribute("WM/IsCompilation", ValueType::boolean, {}, 1, {}),
      attribute("Example/QWord", ValueType::qword, {}, 1ull << 40, {}),
      attribute("Example/Bytes", ValueType::bytes, {}, 0, {1, 2, 3}),
      attribute("WM/Picture", ValueType::bytes, {}, 0, cover),
      attribute("WM/Picture", ValueType::bytes, {}, 0, cut),  // its image runs past the value
  };
  GenericTag tag = asf::tag_of(attributes, StoredView::keep);
  ASSERT_TRUE(tag.stored());
  EXPECT_EQ(tag.stored()->format, "ASF");
  EXPECT_EQ(tag.stored()->items,
            (std::vector<StoredItem>{text("Title", "Song"), text("WM/TrackNumber", "7"), text("WM/IsCompilation", "1"),
                                     text("Example/QWord", "1099511627776"), binary("Example/Bytes", {1, 2, 3}),
                                     binary("WM/Picture", cut)}));
  EXPECT_EQ(tag.stored()->pictures, (std::vector<StoredPicture>{picture(3, "image/png", "Cover", {}, {}, {}, 0)}));
  ASSERT_EQ(tag.pictures().size(), 1u);
  EXPECT_EQ(Bytes(tag.pictures()[0].data.view().begin(), tag.pictures()[0].data.view().end()), kPng);
}

TEST(StoredViews, LeaveTheGenericTagsOfEveryFixtureAsTheyAre) {
  size_t compared = 0;
  for (const std::string& name : test::names_in(SONITAG_FIXTURES)) {
    // Folders of fixtures of their own (the audio properties') are no audio files.
    if (std::filesystem::is_directory(test::fixture(name))) continue;
    Bytes file = test::read_file(test::fixture(name));
    SpanSource source(file);
    auto kind = identify(source);
    if (!kind.ok() || !*kind) continue;
    auto plain = read_tag_set(source, **kind, StoredView::skip);
    auto kept = read_tag_set(source, **kind, StoredView::keep);
    ASSERT_EQ(plain.ok(), kept.ok()) << name;
    if (!plain.ok()) continue;
    ASSERT_EQ(plain->tags.size(), kept->tags.size()) << name;
    for (size_t i = 0; i < kept->tags.size(); ++i) {
      EXPECT_FALSE(plain->tags[i].stored()) << name;
      ASSERT_TRUE(kept->tags[i].stored()) << name;
      GenericTag generic = kept->tags[i];
      generic.stored().reset();
      EXPECT_EQ(generic, plain->tags[i]) << name << " tag " << i;
      ++compared;
    }
  }
  // The fixtures hold some fifty tags; a fixture folder not found would compare none.
  EXPECT_GE(compared, 40u);
}

TEST(ReadMetadata, MarksThePrimaryTagNamesPicturesByTheirBytesAndSharesTheCover) {
  // An MP3 with an ID3v2 front cover and an ID3v1 tag.
  Bytes id3 = tag_bytes(4, bytes_of({frame_v24("TIT2", text_body(3, "T")), frame_v24("APIC", bytes_of({3}, "", {0, 4}, {0}, kJpeg)),
                                      frame_v24("APIC", bytes_of({3}, "", {0, 3}, {0}, kPng))}));
  Bytes v1 = bytes_of("TAG", "V1 title", repeated(128 - 11, 0));
  v1[127] = 255;
  auto record = read_metadata_from_buffer(bytes_of(id3, test::mpeg_audio(), v1));
  ASSERT_TRUE(record.ok());
  ASSERT_EQ(record->tags.size(), 2u);
  EXPECT_EQ(record->tags[0].format, "ID3v2.4");
  EXPECT_TRUE(record->tags[0].primary);
  EXPECT_EQ(record->tags[1].format, "ID3v1");
  EXPECT_FALSE(record->tags[1].primary);
  EXPECT_EQ(record->tags[1].items, (std::vector<StoredItem>{text("title", "V1 title")}));
  // A picture stored without a MIME text is named by its bytes; the front cover's bytes are the
  // image's alone, the back cover's its own.
  ASSERT_EQ(record->tags[0].pictures.size(), 2u);
  EXPECT_EQ(record->tags[0].pictures[0], picture(4, "image/jpeg", "", std::nullopt, std::nullopt, kJpeg));
  const StoredPicture& cover = record->tags[0].pictures[1];
  EXPECT_EQ(cover.mime_type, "image/png");
  EXPECT_TRUE(cover.data_is_image);
  EXPECT_TRUE(cover.data.empty());
  EXPECT_EQ(cover.generic_picture, std::nullopt);
  ASSERT_TRUE(record->common.tags.image);
  EXPECT_EQ(record->common.tags.image->data, kPng);
  EXPECT_EQ(record->common.tags.title, "T");
}

}  // namespace
}  // namespace sonitag
