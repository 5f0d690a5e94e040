// The Vorbis comment block: fields, keys, pictures in fields, and the base64 they ride in.
#include <gtest/gtest.h>

#include "containers/base64.h"
#include "containers/picture_block.h"
#include "containers/vorbis/vorbis_comments.h"
#include "flac_test_support.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::comment_block;

// One, two and three bytes of input end in "==", "=" and no padding. Bytes FB FF split into the
// values 62, 63 and 60, so "+/8=" covers the two alphabet characters that are neither letters nor
// digits.
TEST(Base64, EncodesWithPaddingAndDecodesBack) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFB\xFF", "+/8="}};
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(view_of(plain)), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Bytes(decoded->bytes().begin(), decoded->bytes().end()), Bytes(plain.begin(), plain.end()));
  }
}

TEST(Base64, DecodesLongTextsBackWhateverTheirLength) {
  // Long enough for the blocks of eight groups, and every length around their edges.
  Bytes plain(100 * 1024 + 7);
  // 131 is odd, so each run of 256 bytes holds every byte value once, and i >> 8 shifts the next
  // run by one. Neighbouring runs differ, so a block decoded into the wrong place shows.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>((i * 131 + (i >> 8)) & 0xFF);
  // 24 bytes make 32 characters, which is eight groups, and 48 make two such blocks. The lengths
  // also leave 0, 1 and 2 bytes over after division by three, so each kind of padding follows a
  // long run.
  for (size_t n : {size_t{24}, size_t{31}, size_t{32}, size_t{33}, size_t{45}, size_t{47}, size_t{48}, size_t{100},
                   size_t{1000}, plain.size()}) {
    ByteView part(plain.data(), n);
    auto decoded = base64_decode(base64_encode(part));
    ASSERT_TRUE(decoded) << n;
    EXPECT_EQ(Bytes(decoded->bytes().begin(), decoded->bytes().end()), Bytes(part.begin(), part.end())) << n;
  }
}

TEST(Base64, RefusesALongTextWithOneCharacterOutsideTheAlphabetAnywhere) {
  // 3000 is a multiple of three, so the text is 4000 characters without padding and a '=' put into
  // it is wrong.
  Bytes plain(3000, 0xA5);
  const std::string text = base64_encode(plain);
  // The last offset, 3995, is the end of the last group but one, so even '=' there has a whole
  // group after it and cannot count as padding.
  for (size_t at : {size_t{0}, size_t{5}, size_t{31}, size_t{32}, size_t{1000}, text.size() - 40, text.size() - 5}) {
    // '\x80' is negative where char is signed, so a table lookup must not index with it as it is.
    // '\0' must be refused as a character, not taken for the end of the text.
    for (char bad : {'\n', '-', '=', '\x80', '\0'}) {
      std::string damaged = text;
      damaged[at] = bad;
      EXPECT_EQ(base64_decode(damaged), std::nullopt) << at << " " << int(bad);
    }
  }
}

TEST(Base64, RefusesWhatIsNotPaddedBase64) {
  // Some of these fail by length ("Zg", "Zg="). Others have a multiple of four characters and fail
  // only by content: padding before the end ("Zg==Zg=="), a letter after padding ("Zm=v"), or two
  // bytes outside the alphabet.
  for (std::string_view bad : {"Zg", "Zg=", "Zm9v\n", "Zm 9", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9-", "Zg\xC3\xA9"}) {
    EXPECT_EQ(base64_decode(bad), std::nullopt) << bad;
  }
}

// Runs both steps of reading: the split into parts, then the fields into a tag. EXPECT is used
// because ASSERT cannot leave a function that returns a value, so a block that does not split
// fails the test and gives an empty tag.
GenericTag tag_of(const Bytes& block) {
  GenericTag tag(TagFormat::vorbis_comments);
  auto parts = vorbis::split_comment_block(block);
  EXPECT_TRUE(parts.has_value());
  if (parts) vorbis::add_fields(*parts, tag);
  return tag;
}

TEST(VorbisComments, KeysAreReadWithoutRegardToCaseAndAliasesMap) {
  GenericTag tag = tag_of(comment_block("v", {"title=a", "Artists=b", "TOTALTRACKS=9", "totaldiscs=2", "YEAR=1999",
                                              "date=1999-02-03", "TRACKNUMBER=3/12", "encoder=e", "My Key=kept",
                                              "EMPTY=", "no equals sign", "=no key", "K\xC3\xA9Y=bad key"}));
  const std::pair<ItemKey, std::string_view> expected[] = {
      {ItemKey::track_title, "a"},     {ItemKey::track_artists, "b"},       {ItemKey::track_total, "9"},
      {ItemKey::disc_total, "2"},      {ItemKey::year, "1999"},             {ItemKey::recording_date, "1999-02-03"},
      {ItemKey::track_number, "3"},    {ItemKey::encoder_software, "e"},
  };
  // Thirteen fields go in and ten items come out: the eight mapped ones, then the two unknown
  // keys. The field without '=', the one with an empty key and the one with a non-ASCII key are
  // dropped. The 12 of "3/12" makes no item, since TOTALTRACKS gives the total.
  ASSERT_EQ(tag.items().size(), std::size(expected) + 2);
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(tag.items()[i].key, expected[i].first) << i;
    EXPECT_EQ(*tag.items()[i].text(), expected[i].second) << i;
  }
  // A key without a mapping keeps its spelling, case included, and an empty value still makes an
  // item.
  EXPECT_EQ(tag.items()[8].native_key, "My Key");
  EXPECT_EQ(tag.items()[9].native_key, "EMPTY");
  EXPECT_EQ(*tag.items()[9].text(), "");
}

// Keeps order and repeated keys, which the tests compare. Each item must hold text, as the pointer
// is not checked.
std::vector<std::pair<ItemKey, std::string>> items_of(const GenericTag& tag) {
  std::vector<std::pair<ItemKey, std::string>> out;
  for (const TagItem& item : tag.items()) out.emplace_back(item.key, *item.text());
  return out;
}

TEST(VorbisComments, ANumberFieldHoldingAPairGivesTheTotalWhenNoFieldDoes) {
  using Items = std::vector<std::pair<ItemKey, std::string>>;
  // A total split off a pair comes directly after its number, before the fields that follow.
  // Blanks around the halves go only when the pair splits: " 1 / 2 " gives "1" and "2", while " 3
  // " keeps its blanks.
  const std::pair<std::vector<std::string_view>, Items> cases[] = {
      {{"TRACKNUMBER=3/12", "TITLE=t"}, {{ItemKey::track_number, "3"}, {ItemKey::track_total, "12"}, {ItemKey::track_title, "t"}}},
      {{"DISCNUMBER= 1 / 2 "}, {{ItemKey::disc_number, "1"}, {ItemKey::disc_total, "2"}}},
      // A total field of its own wins, wherever it stands; the number is still split off.
      {{"TRACKNUMBER=3/12", "TRACKTOTAL=10"}, {{ItemKey::track_number, "3"}, {ItemKey::track_total, "10"}}},
      {{"TOTALDISCS=4", "DISCNUMBER=1/2"}, {{ItemKey::disc_total, "4"}, {ItemKey::disc_number, "1"}}},
      // Only the first pair gives a total.
      {{"TRACKNUMBER=3/12", "TRACKNUMBER=4/13"},
       {{ItemKey::track_number, "3"}, {ItemKey::track_total, "12"}, {ItemKey::track_number, "4"}}},
      // What does not split as a pair, or holds no total, stays as it stands.
      {{"TRACKNUMBER=3/", "DISCNUMBER=/2"}, {{ItemKey::track_number, "3/"}, {ItemKey::disc_number, "/2"}}},
      {{"TRACKNUMBER= 3 "}, {{ItemKey::track_number, " 3 "}}},
      {{"TRACKTOTAL=3/12"}, {{ItemKey::track_total, "3/12"}}},
  };
  for (const auto& [fields, expected] : cases) {
    EXPECT_EQ(items_of(tag_of(comment_block("v", fields))), expected) << fields.front();
  }
}

TEST(VorbisComments, CountsAndLengthsBeyondTheBlockEndTheFields) {
  // The vendor length takes bytes 0 to 3 and "vendor" 4 to 9, so the count is at 10 and the first
  // field at 14. That field is 4 + 3 = 7 bytes long, which puts the second field's length at 21.
  Bytes block = comment_block("vendor", {"A=1", "B=2"});
  block[10] = 0xFF;  // count: far more fields than there are
  // The count now says 255, yet reading stops at the end of the block with the two real fields.
  EXPECT_EQ(tag_of(block).items().size(), 2u);
  Bytes long_field = comment_block("vendor", {"A=1", "B=2"});
  long_field[14 + 7] = 0x40;  // the second field's length
  EXPECT_EQ(tag_of(long_field).items().size(), 1u);
  Bytes long_vendor = comment_block("vendor", {});
  long_vendor[0] = 11;  // the block has 10 bytes after the length
  EXPECT_EQ(vorbis::split_comment_block(long_vendor), std::nullopt);
  // Two bytes cannot hold even the four-byte vendor length.
  EXPECT_EQ(vorbis::split_comment_block(bytes_of({1, 0})), std::nullopt);
}

// What add_fields drops is a warning at the field's length, counted from where the block lies.
TEST(VorbisComments, FieldsDroppedAreWarnings) {
  const std::vector<std::string_view> fields = {"A=1", "no equals sign", "=x", "METADATA_BLOCK_PICTURE=bad", "B=2", "C=cut"};
  Bytes block = comment_block("v", fields);
  // Counted from the end: the last field is a four-byte length and the five bytes of "C=cut", so
  // its length starts nine bytes before the end.
  const size_t cut_at = block.size() - 4 - fields.back().size();
  block[cut_at] = 0x40;  // the last field's length, beyond the block
  auto parts = vorbis::split_comment_block(block);
  ASSERT_TRUE(parts);
  GenericTag tag(TagFormat::vorbis_comments);
  vorbis::add_fields(*parts, tag, StoredView::skip, {1000});
  // B=2 stands after three dropped fields and is still read: a bad key or picture costs only its
  // own field. The length that runs past the block ends the reading.
  EXPECT_EQ(items_of(tag), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::unknown, "1"}, {ItemKey::unknown, "2"}}));
  // Each field: a 4-byte length and its text, after the vendor string and the count.
  std::vector<uint64_t> at = {1000 + 4 + 1 + 4};
  // The first field is at 1009. The next ones are at 1016, 1034, 1040, 1070 and 1077, since each
  // step adds the four length bytes and the text; "A=1", for example, takes 7.
  for (std::string_view f : fields) at.push_back(at.back() + 4 + f.size());
  const std::string bad_key = "OGG: Vorbis comments contain an invalid key";
  EXPECT_EQ(tag.warnings(), (std::vector<ReadWarning>{{bad_key, at[1]},
                                                      {bad_key, at[2]},
                                                      {"Picture: Encountered invalid data", at[3]},
                                                      {"Encountered an invalid item size, either too big or too small to be valid", at[5]}}));

  // In bytes the file holds rearranged, every warning is at the place given.
  GenericTag paged(TagFormat::vorbis_comments);
  // The same damaged block gives the same four warnings, all at 77 instead of at their own fields.
  vorbis::add_block(block, paged, StoredView::skip, {77, false});
  EXPECT_EQ(paged.warnings().size(), 4u);
  for (const ReadWarning& warning : paged.warnings()) EXPECT_EQ(warning.offset, 77u);

  // A vendor string beyond the block leaves no field to read.
  Bytes long_vendor = comment_block("vendor", {"A=1"});
  // 127 is far more than the 17 bytes after the length. Without the end of the vendor string the
  // field count cannot be found, so the one warning is at the start of the block.
  long_vendor[0] = 0x7F;
  GenericTag vendorless(TagFormat::vorbis_comments);
  vorbis::add_block(long_vendor, vendorless, StoredView::skip, {5});
  EXPECT_TRUE(vendorless.items().empty());
  EXPECT_EQ(vendorless.warnings(), (std::vector<ReadWarning>{{"OGG: File has an invalid vendor string", 5}}));
}

std::string field(std::string_view key, ByteView bytes) { return std::string(key) + "=" + base64_encode(bytes); }

TEST(VorbisComments, PicturesComeFromPictureAndLegacyCoverFields) {
  EmbeddedPicture back{bytes_of("jpeg"), "Back", PictureFormat::of(PictureFormat::Type::jpeg), kPictureBackCover};
  Bytes png = bytes_of("\x89PNG\r\n\x1A\n", "rest");
  // Two fields hold pictures, one under a lower-case key. The broken ones fail at different steps:
  // two are not base64, and "short block" decodes but is no picture block.
  std::string fields[] = {field("metadata_block_picture", *encode_picture_block(back)), field("COVERART", png),
                          "METADATA_BLOCK_PICTURE=not base64", field("METADATA_BLOCK_PICTURE", bytes_of("short block")),
                          "COVERART=%%%%", "TITLE=t"};
  GenericTag tag = tag_of(comment_block("v", {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]}));
  ASSERT_EQ(tag.pictures().size(), 2u);
  EXPECT_EQ(tag.pictures()[0], back);
  // A legacy field carries image bytes alone, so there is no description, the type is "other" and
  // the format comes from the signature.
  EXPECT_EQ(tag.pictures()[1], (EmbeddedPicture{png, std::nullopt, PictureFormat::of(PictureFormat::Type::png), kPictureOther}));
  ASSERT_EQ(tag.items().size(), 1u) << "picture fields make no items, not even broken ones";
}

TEST(VorbisComments, TheLegacyCoverFieldHasItsOwnSignatureTest) {
  using Type = PictureFormat::Type;
  // Zeros or dots after a signature show that only the leading bytes count; FF D8 is enough for
  // JPEG once there are 8 bytes. Data that matches nothing, such as WebP, still makes a picture,
  // with the bare "image/" as its format.
  const std::pair<Bytes, PictureFormat> cases[] = {
      {bytes_of("\x89PNG\r\n\x1A\n"), PictureFormat::of(Type::png)},
      {bytes_of({0xFF, 0xD8, 0, 0, 0, 0, 0, 0}), PictureFormat::of(Type::jpeg)},
      {bytes_of("GIF87a..."), PictureFormat::of(Type::gif)},
      {bytes_of("GIF89a.."), PictureFormat::of(Type::gif)},
      {bytes_of("BM......"), PictureFormat::of(Type::bmp)},
      {bytes_of({0x49, 0x49, 0x2A, 0, 0, 0, 0, 0}), PictureFormat::of(Type::tiff)},
      {bytes_of({0x4D, 0x4D, 0, 0x2A, 0, 0, 0, 0x52}), PictureFormat::of(Type::tiff)},
      {bytes_of("RIFF....WEBP"), PictureFormat::other("image/")},
      {bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0}), PictureFormat::other("image/")},  // shorter than 8 bytes
  };
  for (const auto& [data, format] : cases) {
    GenericTag tag = tag_of(comment_block("v", {field("CoverArt", data)}));
    ASSERT_EQ(tag.pictures().size(), 1u);
    EXPECT_EQ(tag.pictures()[0].format, format) << base64_encode(data);
  }
}

TEST(VorbisComments, TheBlockHoldsTheItemsInOrderThenThePictures) {
  GenericTag tag(TagFormat::vorbis_comments);
  tag.push(TagItem::of_text(ItemKey::year, "1999"));
  tag.push(TagItem::of_text(ItemKey::recording_date, "1999"));
  tag.push(TagItem::of_text(ItemKey::track_number, "3"));
  tag.push(TagItem::of_text(ItemKey::track_total, "12"));
  TagItem locator;
  locator.native_key = "WEBSITE";
  locator.value = ItemValue::of_locator("http://example.org/");
  tag.push(locator);
  TagItem binary;
  // A field holds text, so this item is left out of both blocks below without an error, unlike an
  // invalid key.
  binary.native_key = "BLOB";
  binary.value = ItemValue::of_binary(bytes_of("x"));
  tag.push(binary);
  tag.push(TagItem::of_text(ItemKey::track_artist, "A"));
  tag.push(TagItem::of_text(ItemKey::track_artist, "B"));
  EmbeddedPicture front{bytes_of("img"), std::nullopt, std::nullopt, kPictureFrontCover};
  tag.pictures().push_back(front);

  EXPECT_TRUE(vorbis::has_fields(tag));
  // With the pictures stored elsewhere the block holds the text fields alone. YEAR and DATE are
  // both written though their values are equal, and the two artists become two ARTIST fields.
  EXPECT_EQ(*vorbis::build_comment_block(tag, view_of("vendor"), vorbis::Pictures::elsewhere),
            comment_block("vendor", {"YEAR=1999", "DATE=1999", "TRACKNUMBER=3", "TRACKTOTAL=12",
                                     "WEBSITE=http://example.org/", "ARTIST=A", "ARTIST=B"}));
  std::string picture = field("METADATA_BLOCK_PICTURE", *encode_picture_block(front));
  EXPECT_EQ(*vorbis::build_comment_block(tag, view_of("vendor"), vorbis::Pictures::as_fields),
            comment_block("vendor", {"YEAR=1999", "DATE=1999", "TRACKNUMBER=3", "TRACKTOTAL=12",
                                     "WEBSITE=http://example.org/", "ARTIST=A", "ARTIST=B", picture}));
}

TEST(VorbisComments, AnUnknownKeyThatIsNoFieldNameIsRefused) {
  // Field names may use the ASCII characters from space to '}' except '=', so '~' is the first one
  // past the range. Reading drops such a field with a warning, but building fails as a whole, so
  // the item is not lost unnoticed.
  for (std::string_view key : {"", "A=B", "K\xC3\xA9Y", "~"}) {
    GenericTag tag(TagFormat::vorbis_comments);
    TagItem item;
    item.native_key = std::string(key);
    item.value = ItemValue::of_text("v");
    tag.push(item);
    auto block = vorbis::build_comment_block(tag, {}, vorbis::Pictures::elsewhere);
    ASSERT_FALSE(block.ok()) << key;
    EXPECT_EQ(block.error().text(), "OGG: Vorbis comments contain an invalid key");
  }
}

}  // namespace
}  // namespace sonitag
