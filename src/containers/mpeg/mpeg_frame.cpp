/*
 * Decodes the 32-bit header of an MPEG audio frame into the stream's parameters, the frame's
 * length and its sample count. Reserved and free-format values are refused before the table
 * lookups, which keeps the indices in range and the sample rate that divides the length above
 * zero.
 */
#include "containers/mpeg/mpeg_frame.h"

namespace sonitag::mpeg {

namespace {

// In kbit/s, by bitrate index 1 to 14.
constexpr uint16_t kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 and 2.5 layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 and 2.5 layers II, III
};
constexpr uint32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

}  // namespace

size_t MpegFrame::side_info_end() const {
  size_t side_info = 0;
  if (layer == 3) {
    if (version == 1) side_info = channels == 1 ? 17 : 32;
    else side_info = channels == 1 ? 9 : 17;
  }
  // An MPEG-1 layer III stereo frame with a CRC gives 4 + 2 + 32 = 38.
  return 4 + (has_crc ? 2 : 0) + side_info;
}

// Bitrate and channel count are left out, so the frames of a variable-bitrate stream still match.
bool MpegFrame::same_stream(const MpegFrame& other) const {
  return version == other.version && layer == other.layer && sample_rate == other.sample_rate;
}

std::optional<MpegFrame> parse_mpeg_frame(ByteView bytes) {
  ByteReader reader(bytes);
  auto header = reader.read_u32_be();
  if (!header || (*header >> 21) != 0x7FF) return std::nullopt;
  uint32_t version_bits = (*header >> 19) & 3, layer_bits = (*header >> 17) & 3;
  uint32_t bitrate_index = (*header >> 12) & 15, rate_index = (*header >> 10) & 3;
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return std::nullopt;

  MpegFrame frame;
  frame.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 25;
  frame.layer = 4 - static_cast<int>(layer_bits);
  // The bit is inverted: 0 means that a CRC follows the header.
  frame.has_crc = ((*header >> 16) & 1) == 0;
  bool padded = ((*header >> 9) & 1) != 0;
  frame.channels = ((*header >> 6) & 3) == 3 ? 1 : 2;
  size_t table = frame.version == 1 ? static_cast<size_t>(frame.layer - 1) : frame.layer == 1 ? 3 : 4;
  frame.bitrate = kBitrates[table][bitrate_index - 1] * 1000u;
  frame.sample_rate = kSampleRates[frame.version == 1 ? 0 : frame.version == 2 ? 1 : 2][rate_index];

  if (frame.layer == 1) {
    frame.samples = 384;
    frame.length = (12 * frame.bitrate / frame.sample_rate + (padded ? 1 : 0)) * 4;
  } else {
    frame.samples = frame.layer == 3 && frame.version != 1 ? 576 : 1152;
    // Layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 gives 417 bytes, 418 when padded.
    frame.length = frame.samples / 8 * frame.bitrate / frame.sample_rate + (padded ? 1 : 0);
  }
  return frame;
}

}  // namespace sonitag::mpeg
