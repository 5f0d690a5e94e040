#include "containers/picture_dimensions.h"

#include <algorithm>
#include <iterator>

namespace sonitag {

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kPngChunksAfterHeader = 33;  // signature, then the whole IHDR chunk

uint32_t png_samples_per_pixel(uint8_t colour_type) {
  switch (colour_type) {
    case 2: return 3;  // truecolour
    case 4: return 2;  // grey with alpha
    case 6: return 4;  // truecolour with alpha
    default: return 1;
  }
}

// The number of palette entries: the length of the first PLTE chunk over three.
uint32_t png_palette_entries(ByteView data) {
  if (data.size() < kPngChunksAfterHeader) return 0;
  ByteReader chunks(data.subspan(kPngChunksAfterHeader));
  while (true) {
    auto length = chunks.read_u32_be();
    auto type = chunks.take(4);
    if (!length || !type) return 0;
    if (starts_with(*type, "PLTE")) return *length / 3;
    // Data and check value; a length past the end ends the walk.
    if (!chunks.skip(*length) || !chunks.skip(4)) return 0;
  }
}

PictureDimensions png_dimensions(ByteView data) {
  if (data.size() < 8 || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin()) ||
      !equals_at(data, 12, "IHDR")) {
    return {};
  }
  ByteReader header(data.subspan(16));
  auto width = header.read_u32_be();
  auto height = header.read_u32_be();
  auto bit_depth = header.read_u8();
  auto colour_type = header.read_u8();
  if (!width || !height || !bit_depth || !colour_type) return {};
  uint32_t colours = *colour_type == 3 ? png_palette_entries(data) : 0;
  return {*width, *height, uint32_t{*bit_depth} * png_samples_per_pixel(*colour_type), colours};
}

constexpr uint8_t kStartOfFrameBaseline = 0xC0;
constexpr uint8_t kStartOfFrameProgressive = 0xC2;
constexpr uint8_t kStartOfScan = 0xDA;

PictureDimensions jpeg_dimensions(ByteView data) {
  ByteReader reader(data);
  reader.skip(2);  // start of image
  // The segment after the start of image (usually APP0 or APP1), skipped by its length, which
  // counts its own two bytes.
  reader.skip(2);
  auto first_length = reader.read_u16_be();
  if (!first_length || *first_length < 2 || !reader.skip(*first_length - 2u)) return {};
  while (true) {
    auto lead = reader.read_u8();
    auto marker = reader.read_u8();
    if (!lead || *lead != 0xFF || !marker || *marker == kStartOfScan) return {};
    auto length = reader.read_u16_be();
    if (!length || *length < 2) return {};
    if (*marker == kStartOfFrameBaseline || *marker == kStartOfFrameProgressive) {
      auto precision = reader.read_u8();
      auto height = reader.read_u16_be();
      auto width = reader.read_u16_be();
      auto components = reader.read_u8();
      if (!precision || !height || !width || !components) return {};
      return {*width, *height, static_cast<uint8_t>(*precision * *components), 0};
    }
    if (!reader.skip(*length - 2u)) return {};
  }
}

}  // namespace

PictureDimensions picture_dimensions(ByteView data) {
  if (data.size() < 8) return {};
  if (starts_with(data, "\x89PNG")) return png_dimensions(data);
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return jpeg_dimensions(data);
  return {};
}

}  // namespace sonitag
