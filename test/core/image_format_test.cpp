/*
 * Pins how picture bytes and MIME texts become a PictureFormat, how an ApiImage becomes an
 * EmbeddedPicture, and where a new front cover lands among a tag's pictures. Two parameterised
 * suites each run one check over a table, for detection by bytes and for parsing MIME texts, and
 * plain tests cover the rest. The byte constants at the top feed both the detection table and the
 * conversion tests, so changing one can move the expected results of both.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "containers/image_signature.h"
#include "util/image_format.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::repeated;
using Type = PictureFormat::Type;

const Bytes kJpeg = bytes_of({0xFF, 0xD8, 0xFF, 0xE0}, repeated(12, 0));
const Bytes kPng = bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, repeated(8, 0));
// The mark "WEBP" starts at offset 8, after four bytes of "RIFF" and four of size. Detection is
// expected to give nothing for it, which lets later tests use it as data of no detected format.
const Bytes kWebp = bytes_of("RIFF", {0, 0, 0, 0}, "WEBPVP8 ");

struct DetectCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  Bytes bytes;
  // Empty when the bytes must not be recognised as an image at all.
  std::optional<Type> expected;
};

class DetectImageFormat : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectImageFormat, FollowsTheSignatureTable) {
  auto format = detect_image_format(GetParam().bytes);
  // Has to be an ASSERT: it leaves the test when only one side has a value, so the dereference of
  // expected below is reached only when it holds one.
  ASSERT_EQ(format.has_value(), GetParam().expected.has_value());
  if (format) {
    EXPECT_EQ(format->type, *GetParam().expected);
  }
}

// Rows come in pairs around a limit. A TIFF mark with 4 + 6 = 10 bytes is accepted and one with 4
// + 5 = 9 is not; 0x52 at offset 9 or 0x43 at offset 8 turns a TIFF down. "BM" plus six zeros puts
// "WEBP" at offset 8, which overrides the BMP mark. The 16 bytes of kJpeg plus 44 zeros put
// "BOOKMOBI" at offset 60, which overrides the JPEG one.
INSTANTIATE_TEST_SUITE_P(
    Signatures, DetectImageFormat,
    ::testing::Values(
        DetectCase{"empty", {}, std::nullopt}, DetectCase{"jpeg", kJpeg, Type::jpeg},
        DetectCase{"jpeg_three_bytes", bytes_of({0xFF, 0xD8, 0xFF}), Type::jpeg},
        DetectCase{"png", kPng, Type::png}, DetectCase{"gif", bytes_of("GIF89a"), Type::gif},
        DetectCase{"webp", kWebp, std::nullopt},
        DetectCase{"tiff_ten_bytes", bytes_of({0x49, 0x49, 0x2A, 0x00}, repeated(6, 0)), Type::tiff},
        DetectCase{"tiff_nine_bytes", bytes_of({0x49, 0x49, 0x2A, 0x00}, repeated(5, 0)), std::nullopt},
        DetectCase{"tiff_big_endian", bytes_of({0x4D, 0x4D, 0x00, 0x2A}, repeated(6, 0)), Type::tiff},
        DetectCase{"tiff_byte9_52", bytes_of({0x49, 0x49, 0x2A, 0x00}, repeated(5, 0), {0x52}), std::nullopt},
        DetectCase{"tiff_byte8_43", bytes_of({0x49, 0x49, 0x2A, 0x00}, repeated(4, 0), {0x43, 0}), std::nullopt},
        DetectCase{"bmp", bytes_of("BM", repeated(10, 0)), Type::bmp},
        DetectCase{"bmp_with_webp_mark", bytes_of("BM", repeated(6, 0), "WEBP"), std::nullopt},
        DetectCase{"jpeg_with_ebook_mark", bytes_of(kJpeg, repeated(44, 0), "BOOKMOBI"), std::nullopt},
        DetectCase{"text", bytes_of("not an image"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct MimeCase {
  const char* name;
  const char* mime;
  PictureFormat expected;
};

class ParseMimeText : public ::testing::TestWithParam<MimeCase> {};

TEST_P(ParseMimeText, FoldsCaseAndKeepsUnknownTextsAsGiven) {
  EXPECT_EQ(parse_mime_text(GetParam().mime), GetParam().expected);
}

// Known texts match in any mix of capitals, and "image/jpg" counts as JPEG. Nothing is trimmed:
// the leading blank makes " image/png" an unknown text, which keeps its blank just as "Image/WebP"
// keeps its capitals.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMimeText,
    ::testing::Values(MimeCase{"jpeg", "image/jpeg", PictureFormat::of(Type::jpeg)},
                      MimeCase{"jpg_capitals", "IMAGE/JPG", PictureFormat::of(Type::jpeg)},
                      MimeCase{"png", "image/png", PictureFormat::of(Type::png)},
                      MimeCase{"tiff", "Image/Tiff", PictureFormat::of(Type::tiff)},
                      MimeCase{"bmp", "image/bmp", PictureFormat::of(Type::bmp)},
                      MimeCase{"gif", "image/gif", PictureFormat::of(Type::gif)},
                      MimeCase{"leading_blank", " image/png", PictureFormat::other(" image/png")},
                      MimeCase{"webp", "Image/WebP", PictureFormat::other("Image/WebP")},
                      MimeCase{"empty", "", PictureFormat::other("")}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaves the MIME text and the description absent unless given, which is not the same as passing
// empty strings.
ApiImage image(Bytes data, std::optional<std::string> mime = std::nullopt,
               std::optional<std::string> description = std::nullopt) {
  return ApiImage{std::move(data), std::move(mime), std::move(description)};
}

// Each row takes away one source of the format. JPEG bytes beat the text "image/png"; bytes of no
// detected format, or none at all, leave the decision to the text; without a text the result falls
// back to JPEG.
TEST(PictureFromApiImage, DetectedFormatWinsThenMimeTextThenJpeg) {
  EXPECT_EQ(picture_from_api_image(image(kJpeg, "image/png")).format, PictureFormat::of(Type::jpeg));
  EXPECT_EQ(picture_from_api_image(image(kWebp)).format, PictureFormat::of(Type::jpeg));
  EXPECT_EQ(picture_from_api_image(image(kWebp, "image/webp")).format, PictureFormat::other("image/webp"));
  EXPECT_EQ(picture_from_api_image(image({}, "image/webp")).format, PictureFormat::other("image/webp"));
  EXPECT_EQ(picture_from_api_image(image(bytes_of("??"), "IMAGE/JPG")).format, PictureFormat::of(Type::jpeg));

  // An image with neither data nor texts still converts, to an empty front cover marked as JPEG.
  EmbeddedPicture empty = picture_from_api_image(image({}));
  EXPECT_EQ(empty.format, PictureFormat::of(Type::jpeg));
  EXPECT_TRUE(empty.data.empty());
  EXPECT_EQ(empty.kind, kPictureFrontCover);
  EXPECT_FALSE(empty.description.has_value());
  // An empty description must stay a present, empty string and not turn into an absent one.
  EXPECT_EQ(picture_from_api_image(image(kPng, std::nullopt, "")).description, std::optional<std::string>(""));
}

// The single data byte serves as an identity, so a picture can be recognised after the list was
// rearranged.
EmbeddedPicture picture(PictureKind kind, uint8_t marker) {
  EmbeddedPicture p;
  p.kind = kind;
  p.data = {marker};
  return p;
}

// Reduces the pictures to (kind, marker) pairs in their order. It reads the first data byte
// unchecked, so each picture in the tag needs at least one, as those from picture() have.
std::vector<std::pair<PictureKind, uint8_t>> layout(const GenericTag& tag) {
  std::vector<std::pair<PictureKind, uint8_t>> out;
  for (const auto& p : tag.pictures()) out.emplace_back(p.kind, p.data.view()[0]);
  return out;
}

TEST(SetFrontCover, ReplacesEveryFrontCoverOrThePictureThatServedAsOneAndGoesFirst) {
  using Layout = std::vector<std::pair<PictureKind, uint8_t>>;
  struct Row {
    std::vector<EmbeddedPicture> before;
    Layout after;
  };
  // Differs from the markers of all the old pictures below, so a picture left over cannot pass for
  // the new one.
  const uint8_t kNew = 9;
  // The expected kinds are written as numbers: 3 is the front cover, 4 the back cover, 0 other. In
  // the last row a real front cover exists, so the picture of kind other keeps its place behind
  // the new cover.
  const Row rows[] = {
      {{picture(kPictureFrontCover, 1), picture(kPictureBackCover, 2)}, {{3, kNew}, {4, 2}}},
      {{picture(kPictureBackCover, 2), picture(kPictureFrontCover, 1)}, {{3, kNew}, {4, 2}}},
      {{picture(kPictureBackCover, 2), picture(8, 3)}, {{3, kNew}, {4, 2}, {8, 3}}},
      {{picture(kPictureFrontCover, 1), picture(kPictureFrontCover, 5)}, {{3, kNew}}},
      {{}, {{3, kNew}}},
      // The first picture of kind other was the cover; a later one stays, as it does beside a front cover.
      {{picture(kPictureBackCover, 2), picture(kPictureOther, 1), picture(kPictureOther, 5)}, {{3, kNew}, {4, 2}, {0, 5}}},
      {{picture(kPictureOther, 1), picture(kPictureFrontCover, 5)}, {{3, kNew}, {0, 1}}},
  };
  for (const Row& row : rows) {
    GenericTag tag(TagFormat::id3v2);
    tag.pictures() = row.before;
    set_front_cover(tag, picture(kPictureFrontCover, kNew));
    EXPECT_EQ(layout(tag), row.after);
  }
  // In MP4 no picture stands in for a front cover, so none goes.
  GenericTag mp4(TagFormat::mp4_ilst);
  mp4.pictures() = {picture(kPictureOther, 1)};
  set_front_cover(mp4, picture(kPictureFrontCover, kNew));
  EXPECT_EQ(layout(mp4), (Layout{{3, kNew}, {0, 1}}));
}

// An unknown format gives no text even though it carries one, so callers cannot use this to get
// "image/webp" back.
TEST(MimeTextOf, OnlyTheFiveKnownFormatsHaveOne) {
  EXPECT_EQ(mime_text_of(PictureFormat::of(Type::png)), "image/png");
  EXPECT_EQ(mime_text_of(PictureFormat::of(Type::jpeg)), "image/jpeg");
  EXPECT_EQ(mime_text_of(PictureFormat::of(Type::tiff)), "image/tiff");
  EXPECT_EQ(mime_text_of(PictureFormat::of(Type::bmp)), "image/bmp");
  EXPECT_EQ(mime_text_of(PictureFormat::of(Type::gif)), "image/gif");
  EXPECT_EQ(mime_text_of(PictureFormat::other("image/webp")), std::nullopt);
  EXPECT_EQ(mime_text_of(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace sonitag
