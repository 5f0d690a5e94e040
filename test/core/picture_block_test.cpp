// The FLAC picture block and the dimensions written into it.
#include <gtest/gtest.h>

#include "containers/picture_block.h"
#include "containers/picture_dimensions.h"
#include "test_support.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::repeated;

// Big-endian, as the picture block, PNG and its chunks store their numbers: 1000 becomes 00 00 03
// E8. The top byte needs no mask, since shifting an unsigned 32-bit value by 24 leaves only that
// byte.
Bytes u32(uint32_t v) { return bytes_of({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)}); }

// A picture block as the fields give it.
Bytes block_of(Bytes type, std::string_view mime, Bytes description_length, std::string_view description,
               Bytes data_length, Bytes data) {
  // Only the mime length is computed here. The type and the other two lengths come as ready bytes,
  // so a case can set the high bytes of the type or claim a length that the text or data doesn't
  // have. The 16 zero bytes fill the four dimension fields.
  return bytes_of(type, u32(static_cast<uint32_t>(mime.size())), mime, description_length, description,
                  repeated(16, 0), data_length, data);
}

TEST(PictureBlock, IsLaidOutFieldByField) {
  Bytes png = test::read_file(test::fixture("cover.png"));  // 16x16, 8-bit truecolour
  EmbeddedPicture picture{png, "Front", PictureFormat::of(PictureFormat::Type::png), kPictureFrontCover};
  // The dimensions come from the PNG data, not from the caller: 16 by 16, 3 channels of 8 bits
  // make 24 bits a pixel, and 0 colours because there is no palette.
  Bytes expected = bytes_of(u32(3), u32(9), "image/png", u32(5), "Front",
                            bytes_of(u32(16), u32(16), u32(24), u32(0)), u32(static_cast<uint32_t>(png.size())), png);
  EXPECT_EQ(*encode_picture_block(picture), expected);

  // No format and no description: empty texts. An `other` format writes its own text.
  EmbeddedPicture bare{bytes_of("xy"), std::nullopt, std::nullopt, 200};
  // "xy" is no image, so the four dimension fields are zero and encoding still succeeds. The kind
  // 200 is written as it stands.
  EXPECT_EQ(*encode_picture_block(bare), bytes_of(u32(200), u32(0), u32(0), repeated(16, 0), u32(2), "xy"));
  bare.format = PictureFormat::other("image/x-Odd");
  // The text keeps its capital O; its length is 6 + 5 = 11 bytes.
  EXPECT_EQ(*encode_picture_block(bare), bytes_of(u32(200), u32(11), "image/x-Odd", u32(0), repeated(16, 0), u32(2), "xy"));
}

TEST(PictureBlock, DecodesWhatItEncodes) {
  EmbeddedPicture picture{bytes_of("data"), "Beschreibung \u00fc", PictureFormat::of(PictureFormat::Type::gif), 17};
  // The length of a text is in bytes, not characters, so the description's last letter, outside
  // ASCII, would be cut or misread if the two were mixed up.
  EXPECT_EQ(decode_picture_block(*encode_picture_block(picture)), picture);
}

struct DecodeCase {
  const char* name;
  Bytes block;
  // nullopt means the whole block is refused, as opposed to a picture with a field left out.
  std::optional<EmbeddedPicture> expected;
};

class PictureBlockDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PictureBlockDecode, Gives) { EXPECT_EQ(decode_picture_block(GetParam().block), GetParam().expected); }

// The data is fixed to "img", so a block meant to decode to this must carry those three bytes as
// its data.
EmbeddedPicture picture(PictureKind kind, std::optional<std::string> description, std::optional<PictureFormat> format) {
  return EmbeddedPicture{bytes_of("img"), std::move(description), std::move(format), kind};
}

const PictureFormat kJpeg = PictureFormat::of(PictureFormat::Type::jpeg);

// Damage is graded: a description that isn't UTF-8 is merely dropped, but a mime that isn't
// refuses the block. The least size is eight 4-byte fields, 32 bytes, so 31 fail. Lengths near the
// 32-bit limit guard the bounds check against wrapping: data starts at 32, and 32 + 0xFFFFFFF0 cut
// to 32 bits is 16, which would seem to lie inside the block. The mime with NULs passes its
// length, 9 + 2 = 11, because a view built from the bare literal would stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PictureBlockDecode,
    testing::Values(
        DecodeCase{"only_the_last_type_byte_counts", block_of(bytes_of({0, 0, 1, 3}), "image/jpeg", u32(0), "", u32(3), bytes_of("img")),
                   picture(3, std::nullopt, kJpeg)},
        DecodeCase{"mime_nuls_at_the_end_are_dropped",
                   block_of(u32(4), std::string_view("image/jpg\0\0", 11), u32(0), "", u32(3), bytes_of("img")),
                   picture(4, std::nullopt, kJpeg)},
        DecodeCase{"empty_mime_means_no_format", block_of(u32(0), "", u32(0), "", u32(3), bytes_of("img")),
                   picture(0, std::nullopt, std::nullopt)},
        DecodeCase{"unknown_mime_is_kept", block_of(u32(0), "IMAGE/WebP", u32(0), "", u32(3), bytes_of("img")),
                   picture(0, std::nullopt, PictureFormat::other("IMAGE/WebP"))},
        DecodeCase{"description_not_utf8_is_absent", block_of(u32(3), "", u32(2), "\xFF\xFE", u32(3), bytes_of("img")),
                   picture(3, std::nullopt, std::nullopt)},
        DecodeCase{"trailing_bytes_after_the_data", block_of(u32(3), "", u32(1), "d", u32(3), bytes_of("img", "more")),
                   picture(3, "d", std::nullopt)},
        DecodeCase{"shorter_than_32_bytes", repeated(31, 0), std::nullopt},
        DecodeCase{"mime_length_beyond_the_block",
                   bytes_of(u32(3), u32(1000), "image/png", u32(0), repeated(16, 0), u32(0)), std::nullopt},
        DecodeCase{"mime_not_utf8", block_of(u32(3), "image/\xC3", u32(0), "", u32(3), bytes_of("img")), std::nullopt},
        DecodeCase{"description_length_beyond_the_block", block_of(u32(3), "", u32(0x7FFFFFFF), "", u32(3), bytes_of("img")),
                   std::nullopt},
        DecodeCase{"data_length_beyond_the_block", block_of(u32(3), "", u32(0), "", u32(0xFFFFFFF0), bytes_of("img")),
                   std::nullopt}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The first bytes of a PNG: signature, IHDR with the given fields, its check value.
Bytes png_header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type) {
  // IHDR's 13 bytes are two sizes of 4 and five single bytes. The check value is written as zero,
  // so the cases hold only while the reader doesn't verify it.
  return bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, u32(13), "IHDR", u32(width), u32(height),
                  {depth, colour_type, 0, 0, 0}, u32(0));
}

// Cutting png_header to 25 bytes keeps 8 of signature, 8 of chunk head, both sizes and the depth,
// and loses the colour type.
Bytes first_bytes(Bytes bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

Bytes png_chunk(std::string_view type, size_t length) { return bytes_of(u32(static_cast<uint32_t>(length)), type, repeated(length, 0), u32(0)); }

// A JPEG: start of image, an APP0 segment, then the given segments.
Bytes jpeg_of(Bytes segments) { return bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, repeated(14, 0), segments); }

Bytes start_of_frame(uint8_t marker, uint8_t precision, uint16_t height, uint16_t width, uint8_t components) {
  // Height goes before width, the reverse of PNG. The length 17 counts its own 2 bytes, 6 of
  // fields and 9 for three components; it stays 17 for other component counts.
  return bytes_of({0xFF, marker, 0, 17, precision, height >> 8, height & 0xFF, width >> 8, width & 0xFF, components},
                  repeated(9, 0));
}

struct DimensionsCase {
  const char* name;
  Bytes data;
  // In the order width, height, bits per pixel, palette colours. Empty braces stand for an image
  // whose dimensions can't be read.
  PictureDimensions expected;
};

class Dimensions : public testing::TestWithParam<DimensionsCase> {};

TEST_P(Dimensions, Gives) { EXPECT_EQ(picture_dimensions(GetParam().data), GetParam().expected); }

// Depth is channels times bits: 4 x 8 = 32 with alpha, 3 x 16 = 48. Indexed images count colours
// from PLTE, 48 / 3 = 16, passing over tEXt; a missing palette or an overlong chunk leaves 0
// colours but keeps the size. A JPEG of 16 components at 16 bits gives 256, which is 0 in 8 bits.
// A segment length includes its own two bytes, so one below 2 ends the search, as does a scan met
// before the frame.
INSTANTIATE_TEST_SUITE_P(
    Images, Dimensions,
    testing::Values(
        DimensionsCase{"png_truecolour_alpha", png_header(300, 200, 8, 6), {300, 200, 32, 0}},
        DimensionsCase{"png_grey_alpha", png_header(5, 6, 8, 4), {5, 6, 16, 0}},
        DimensionsCase{"png_truecolour_16_bit", png_header(5, 6, 16, 2), {5, 6, 48, 0}},
        DimensionsCase{"png_grey", png_header(5, 6, 4, 0), {5, 6, 4, 0}},
        DimensionsCase{"png_indexed", bytes_of(png_header(5, 6, 8, 3), png_chunk("tEXt", 7), png_chunk("PLTE", 48)), {5, 6, 8, 16}},
        DimensionsCase{"png_indexed_without_palette", bytes_of(png_header(5, 6, 8, 3), png_chunk("IDAT", 7)), {5, 6, 8, 0}},
        DimensionsCase{"png_chunk_length_beyond_data", bytes_of(png_header(5, 6, 8, 3), u32(0xFFFFFFFF), "tEXt"), {5, 6, 8, 0}},
        DimensionsCase{"png_ends_inside_ihdr", first_bytes(png_header(5, 6, 8, 6), 25), {}},
        DimensionsCase{"png_without_ihdr", bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, u32(13), "IHDX", repeated(17, 1)), {}},
        DimensionsCase{"png_bad_signature", bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, repeated(30, 1)), {}},
        DimensionsCase{"jpeg_baseline", jpeg_of(bytes_of({0xFF, 0xDB, 0, 4, 0, 0}, start_of_frame(0xC0, 8, 200, 300, 3))), {300, 200, 24, 0}},
        DimensionsCase{"jpeg_progressive_grey", jpeg_of(start_of_frame(0xC2, 8, 7, 9, 1)), {9, 7, 8, 0}},
        DimensionsCase{"jpeg_depth_kept_to_8_bits", jpeg_of(start_of_frame(0xC0, 16, 7, 9, 16)), {9, 7, 0, 0}},
        DimensionsCase{"jpeg_scan_before_frame", jpeg_of(bytes_of({0xFF, 0xDA, 0, 4, 0, 0}, start_of_frame(0xC0, 8, 7, 9, 3))), {}},
        DimensionsCase{"jpeg_marker_without_ff", jpeg_of(bytes_of({0x00, 0xC0}, start_of_frame(0xC0, 8, 7, 9, 3))), {}},
        DimensionsCase{"jpeg_first_segment_length_below_2", bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0, 1}, start_of_frame(0xC0, 8, 7, 9, 3)), {}},
        DimensionsCase{"jpeg_segment_length_below_2", jpeg_of(bytes_of({0xFF, 0xE1, 0, 0}, start_of_frame(0xC0, 8, 7, 9, 3))), {}},
        DimensionsCase{"jpeg_runs_out", jpeg_of(bytes_of({0xFF, 0xE1, 0x40, 0})), {}},
        DimensionsCase{"gif", bytes_of("GIF89a", {10, 0, 10, 0, 0, 0, 0}), {}},
        DimensionsCase{"shorter_than_8_bytes", bytes_of({0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 0}), {}}),
    [](const testing::TestParamInfo<DimensionsCase>& info) { return std::string(info.param.name); });

// Whole image files, where the cases above use hand-built headers with zeroed check values.
TEST(Dimensions, OfTheCoverFixtures) {
  EXPECT_EQ(picture_dimensions(test::read_file(test::fixture("cover.png"))), (PictureDimensions{16, 16, 24, 0}));
  EXPECT_EQ(picture_dimensions(test::read_file(test::fixture("cover.jpg"))), (PictureDimensions{8, 8, 24, 0}));
  EXPECT_EQ(picture_dimensions(test::read_file(test::fixture("cover_big.png"))), (PictureDimensions{200, 120, 24, 0}));
}

}  // namespace
}  // namespace sonitag
