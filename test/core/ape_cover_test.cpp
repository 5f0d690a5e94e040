// The front cover of APE tags: which items read as the cover and which stay items as they were,
// the file name a cover is written with, where its item goes among the others, and covers in
// files that kid3, mutagen and wavpack tagged.
#include <gtest/gtest.h>

#include <algorithm>

#include "ape_bytes.h"
#include "containers/ape/ape_cover.h"
#include "containers/ape/ape_fields.h"
#include "containers/ape/ape_file.h"
#include "containers/id3v1/id3v1.h"
#include "saved_bytes.h"
#include "util/audio_input.h"
#include "util/image_format.h"
#include "util/save_audio.h"

namespace sonitag {
namespace {

using test::ape_item;
using test::ape_tag;
using test::bytes_of;
using test::fixture;
using test::read_file;
using test::read_set;
using Type = PictureFormat::Type;

const Bytes kJpeg = bytes_of({0xFF, 0xD8, 0xFF, 0xE0}, test::repeated(8, 0x11));
const Bytes kPng = bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, test::repeated(8, 0x22));
const Bytes kWebp = bytes_of("RIFF", {0, 0, 0, 0}, "WEBPVP8 ");

// The value of a cover item: a file name, a zero byte, the image.
std::string cover_value(std::string_view name, const Bytes& image) {
  return std::string(text_of(bytes_of(name, {0}, image)));
}

EmbeddedPicture front_cover(const Bytes& data, std::optional<std::string> description, std::optional<PictureFormat> format) {
  return EmbeddedPicture{data, std::move(description), std::move(format), kPictureFrontCover};
}

GenericTag tag_of(const Bytes& tag_bytes) {
  Bytes file = bytes_of(test::mpeg_audio(), tag_bytes);
  SpanSource source(file);
  auto tag = test::read_ape_tag(source);
  EXPECT_TRUE(tag.ok()) << (tag.ok() ? "" : tag.error().text());
  if (!tag.ok() || !*tag) return GenericTag(TagFormat::ape);
  return **tag;
}

Bytes written_back(const GenericTag& tag) {
  auto built = ape::build_tag(ape::items_from_generic(tag, {}), false);
  EXPECT_TRUE(built.ok());
  return built.ok() ? *built : Bytes{};
}

// One item beside a title: either it reads as the front cover, or it stays an item as it was.
struct CoverItemCase {
  const char* name;
  std::string key;
  std::string value;
  uint32_t flags;
  std::optional<EmbeddedPicture> cover;
};

std::vector<CoverItemCase> cover_item_cases() {
  return {
      {"name_wavpack_gives", "Cover Art (Front)", cover_value("Cover Art (Front).jpg", kJpeg), 2,
       front_cover(kJpeg, std::nullopt, PictureFormat::of(Type::jpeg))},
      {"name_of_another_format", "Cover Art (Front)", cover_value("Cover Art (Front).png", kJpeg), 2,
       front_cover(kJpeg, "Cover Art (Front).png", PictureFormat::of(Type::jpeg))},
      {"key_in_capitals", "COVER ART (FRONT)", cover_value("Kid3 front", kPng), 2,
       front_cover(kPng, "Kid3 front", PictureFormat::of(Type::png))},
      {"empty_file_name", "cover art (front)", cover_value("", kPng), 2, front_cover(kPng, "", PictureFormat::of(Type::png))},
      {"image_of_no_known_format", "Cover Art (Front)", cover_value("a.webp", kWebp), 2, front_cover(kWebp, "a.webp", std::nullopt)},
      {"unnamed_image_of_no_known_format", "Cover Art (Front)", cover_value("Cover Art (Front)", kWebp), 2,
       front_cover(kWebp, std::nullopt, std::nullopt)},
      {"no_image_bytes", "Cover Art (Front)", cover_value("a.jpg", {}), 2, front_cover({}, "a.jpg", std::nullopt)},
      {"read_only", "Cover Art (Front)", cover_value("a.png", kPng), 3, front_cover(kPng, "a.png", PictureFormat::of(Type::png))},
      {"text_item", "Cover Art (Front)", "front.jpg", 0, std::nullopt},
      {"locator_item", "Cover Art (Front)", "http://example.org/front.jpg", 4, std::nullopt},
      {"no_zero_byte", "Cover Art (Front)", std::string(text_of(kJpeg)), 2, std::nullopt},
      {"file_name_not_utf8", "Cover Art (Front)", cover_value("\xFF\xFE", kJpeg), 2, std::nullopt},
      {"back_cover", "Cover Art (Back)", cover_value("back.jpg", kJpeg), 2, std::nullopt},
      {"longer_key", "Cover Art (Front) 2", cover_value("b.jpg", kJpeg), 2, std::nullopt},
  };
}

class ApeCoverItem : public testing::TestWithParam<CoverItemCase> {};

TEST_P(ApeCoverItem, ReadsAsTheFrontCoverOrStaysAnItemAndIsWrittenBackWhole) {
  const CoverItemCase& c = GetParam();
  Bytes item = ape_item(c.key, c.value, c.flags);
  GenericTag tag = tag_of(ape_tag({ape_item("Title", "T"), item}));
  ASSERT_FALSE(tag.items().empty());
  EXPECT_EQ(tag.items()[0].key, ItemKey::track_title);
  if (c.cover) {
    EXPECT_EQ(tag.items().size(), 1u);
    EXPECT_EQ(tag.pictures(), std::vector<EmbeddedPicture>{*c.cover});
    // Written back under the key's own spelling, with the name and the image as they were.
    EXPECT_EQ(written_back(tag), ape_tag({ape_item("Title", "T"), ape_item("Cover Art (Front)", c.value, 2)}));
  } else {
    ASSERT_EQ(tag.items().size(), 2u);
    EXPECT_EQ(tag.items()[1].native_key, c.key);
    EXPECT_TRUE(tag.pictures().empty());
    EXPECT_EQ(written_back(tag), ape_tag({ape_item("Title", "T"), item}));
  }
}

INSTANTIATE_TEST_SUITE_P(Ape, ApeCoverItem, testing::ValuesIn(cover_item_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The file name a cover is written with: its description, or the key and the extension of the
// format its bytes show. Either way it reads back as the description it was written from.
struct FileNameCase {
  const char* name;
  Bytes image;
  std::optional<std::string> description;
  std::string file_name;
  std::optional<std::string> read_back;
};

class ApeCoverFileName : public testing::TestWithParam<FileNameCase> {};

TEST_P(ApeCoverFileName, IsTheDescriptionOrMadeFromTheImageAndReadsBackAsTheDescription) {
  const FileNameCase& c = GetParam();
  GenericTag tag(TagFormat::ape);
  // The format a caller's mime text gave plays no part: the bytes decide, as they do when read.
  tag.pictures().push_back(EmbeddedPicture{c.image, c.description, PictureFormat::of(Type::jpeg), kPictureFrontCover});
  std::vector<ape::RawItem> items = ape::items_from_generic(tag, {});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], (ape::RawItem{"Cover Art (Front)", ape::ValueType::binary, false,
                                    bytes_of(std::string_view(c.file_name), {0}, c.image)}));

  auto built = ape::build_tag(items, false);
  ASSERT_TRUE(built.ok());
  GenericTag back = tag_of(*built);
  ASSERT_EQ(back.pictures().size(), 1u);
  EXPECT_EQ(back.pictures()[0].description, c.read_back);
  EXPECT_EQ(back.pictures()[0].data, c.image);
  EXPECT_EQ(written_back(back), *built);
}

INSTANTIATE_TEST_SUITE_P(
    Ape, ApeCoverFileName,
    testing::Values(
        FileNameCase{"jpeg", kJpeg, std::nullopt, "Cover Art (Front).jpg", std::nullopt},
        FileNameCase{"png", kPng, std::nullopt, "Cover Art (Front).png", std::nullopt},
        FileNameCase{"gif", bytes_of("GIF89a"), std::nullopt, "Cover Art (Front).gif", std::nullopt},
        FileNameCase{"bmp", bytes_of("BM"), std::nullopt, "Cover Art (Front).bmp", std::nullopt},
        FileNameCase{"tiff", bytes_of({0x49, 0x49, 0x2A, 0}, test::repeated(6, 0)), std::nullopt, "Cover Art (Front).tiff",
                     std::nullopt},
        FileNameCase{"bytes_of_no_known_format", kWebp, std::nullopt, "Cover Art (Front)", std::nullopt},
        FileNameCase{"description", kPng, "My cover", "My cover", "My cover"},
        FileNameCase{"empty_description", kPng, "", "", ""},
        FileNameCase{"description_with_zero_byte", kPng, std::string("ab\0cd", 5), "ab", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApeCoverItems, TheFirstFrontCoverIsWrittenAfterTheOtherItemsInPlaceOfAnItemOfItsKey) {
  ape::RawItem back{"Cover Art (Back)", ape::ValueType::binary, false, bytes_of("b.jpg", {0}, kJpeg)};
  GenericTag tag = ape::generic_from_items(
      {{"Cover Art (Front)", ape::ValueType::text, false, bytes_of("stale")}, back, {"Title", ape::ValueType::text, false, bytes_of("T")}});
  tag.push(TagItem::of_text(ItemKey::track_number, "2"));
  ASSERT_EQ(tag.items().size(), 4u);  // the text item of the cover's key did not read as a cover
  tag.pictures() = {EmbeddedPicture{kJpeg, "back", PictureFormat::of(Type::jpeg), kPictureBackCover},
                    front_cover(kPng, "new.png", PictureFormat::of(Type::png)),
                    front_cover(kJpeg, "second.jpg", PictureFormat::of(Type::jpeg))};

  std::vector<ape::RawItem> items = ape::items_from_generic(tag, {});
  std::vector<ape::RawItem> expected = {back,
                                        {"Title", ape::ValueType::text, false, bytes_of("T")},
                                        {"Track", ape::ValueType::text, false, bytes_of("2")},
                                        {"Cover Art (Front)", ape::ValueType::binary, false, bytes_of("new.png", {0}, kPng)}};
  EXPECT_EQ(items, expected);

  // A read-only cover of the old tag stays, in place of the new one.
  ape::RawItem locked{"COVER ART (FRONT)", ape::ValueType::binary, true, bytes_of("old.jpg", {0}, kJpeg)};
  std::vector<ape::RawItem> kept = ape::items_from_generic(tag, {locked});
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[3], locked);

  // Without a front cover, the item of its key is written as it was read.
  tag.pictures().erase(tag.pictures().begin() + 1, tag.pictures().end());
  EXPECT_EQ(ape::items_from_generic(tag, {})[0].key, "Cover Art (Front)");
  EXPECT_EQ(ape::items_from_generic(tag, {})[0].value, bytes_of("stale"));
}

// Files of every container that carries APE as its primary tag: the cover is read, a new one takes
// its place, the other cover items stay byte for byte, and clearing leaves the bare audio.
struct CoveredFile {
  const char* name;
  Bytes file;
  Bytes audio;  // what the file holds before its APE tag
  Bytes after;  // what follows the APE tag
  EmbeddedPicture cover;
  std::vector<Bytes> kept_items;  // the items a new cover leaves, in their order
};

std::vector<CoveredFile> covered_files() {
  Bytes png = read_file(fixture("cover.png"));
  Bytes jpg = read_file(fixture("cover.jpg"));
  Bytes mac = test::monkeys_audio();
  GenericTag v1(TagFormat::id3v1);
  v1.push(TagItem::of_text(ItemKey::track_title, "V1"));
  Bytes id3v1 = *id3v1::build_tag(v1);
  Bytes back = ape_item("Cover Art (Back)", cover_value("back.jpg", jpg), 2);
  return {
      {"wavpack_by_kid3", read_file(fixture("kid3_cover.wv")), read_file(fixture("plain.wv")), {},
       front_cover(png, "Kid3 front", PictureFormat::of(Type::png)), {ape_item("TITLE", "Kid3 Title")}},
      {"wavpack_by_wavpack", read_file(fixture("wavpack_tagged.wv")), read_file(fixture("plain.wv")), {},
       front_cover(jpg, std::nullopt, PictureFormat::of(Type::jpeg)), {}},
      {"musepack_by_mutagen", read_file(fixture("musepack_covers.mpc")), read_file(fixture("plain.mpc")), {},
       front_cover(png, "front.png", PictureFormat::of(Type::png)), {ape_item("Title", "Covered"), back}},
      {"monkeys_audio", bytes_of(mac, ape_tag({back, ape_item("Cover Art (Front)", cover_value("f.gif", bytes_of("GIF89a")), 2)}), id3v1),
       mac, id3v1, front_cover(bytes_of("GIF89a"), "f.gif", PictureFormat::of(Type::gif)), {back}},
  };
}

class ApeCoveredFile : public testing::TestWithParam<CoveredFile> {};

TEST_P(ApeCoveredFile, ReadsReplacesAndClearsTheFrontCover) {
  const CoveredFile& c = GetParam();
  AudioTagSet set = read_set(c.file);
  GenericTag* primary = primary_tag(set);
  ASSERT_NE(primary, nullptr);
  ASSERT_FALSE(primary->pictures().empty());
  EXPECT_EQ(primary->pictures()[0], c.cover);
  EXPECT_FALSE(std::any_of(primary->items().begin(), primary->items().end(), [](const TagItem& item) {
    return equals_ignoring_ascii_case(item.native_key, "Cover Art (Front)");
  }));

  Bytes jpeg = read_file(fixture("cover.jpg"));
  set_front_cover(*primary, picture_from_api_image(ApiImage{jpeg, std::nullopt, std::nullopt}));
  if (c.kept_items.empty()) primary->items().clear();  // wavpack's many items are not the point here
  auto saved = save_audio(set, c.file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  std::vector<Bytes> items = c.kept_items;
  items.push_back(ape_item("Cover Art (Front)", cover_value("Cover Art (Front).jpg", jpeg), 2));
  EXPECT_EQ(*saved, bytes_of(c.audio, ape_tag(items), c.after));

  AudioTagSet cleared = read_set(c.file);
  *primary_tag(cleared) = GenericTag(TagFormat::ape);
  auto emptied = save_audio(cleared, c.file);
  ASSERT_TRUE(emptied.ok()) << emptied.error().text();
  EXPECT_EQ(*emptied, bytes_of(c.audio, c.after));
}

INSTANTIATE_TEST_SUITE_P(Ape, ApeCoveredFile, testing::ValuesIn(covered_files()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApeCoverFiles, AReadOnlyCoverStaysThroughANewCoverAndAClear) {
  Bytes audio = read_file(fixture("plain.wv"));
  Bytes locked = ape_item("Cover Art (Front)", cover_value("locked.png", kPng), 3);
  Bytes file = bytes_of(audio, ape_tag({ape_item("Title", "T"), locked}));
  AudioTagSet set = read_set(file);
  set_front_cover(*primary_tag(set), front_cover(kJpeg, "new.jpg", PictureFormat::of(Type::jpeg)));
  auto saved = save_audio(set, file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(*saved, file);

  *primary_tag(set) = GenericTag(TagFormat::ape);
  auto cleared = save_audio(set, file);
  ASSERT_TRUE(cleared.ok()) << cleared.error().text();
  EXPECT_EQ(*cleared, bytes_of(audio, ape_tag({locked})));
}

// An MP3's APE tag is not its primary tag; its cover item is written back as it was read.
TEST(ApeCoverFiles, TheCoverOfAnMp3sApeTagSurvivesASave) {
  Bytes mp3 = read_file(fixture("ape_id3_mixed.mp3"));
  Bytes item = ape_item("Cover Art (Front)", cover_value("cover.jpg", read_file(fixture("cover.jpg"))), 2);
  AudioTagSet set = read_set(mp3);
  ASSERT_EQ(set.tags.size(), 3u);
  ASSERT_EQ(set.tags[1].format(), TagFormat::ape);
  EXPECT_EQ(set.tags[1].pictures().size(), 1u);
  EXPECT_TRUE(set.tags[0].pictures().empty());

  set.tags[0].set_item(ItemKey::track_title, "New ID3 title");
  auto saved = save_audio(set, mp3);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  const Bytes& out = *saved;
  // The item ends the APE tag, which comes before the 32-byte footer and the ID3v1 tag.
  ASSERT_GE(out.size(), item.size() + 160);
  EXPECT_EQ(Bytes(out.end() - 160 - static_cast<std::ptrdiff_t>(item.size()), out.end() - 160), item);
  EXPECT_EQ(Bytes(mp3.end() - 160 - static_cast<std::ptrdiff_t>(item.size()), mp3.end() - 160), item);
}

}  // namespace
}  // namespace sonitag
