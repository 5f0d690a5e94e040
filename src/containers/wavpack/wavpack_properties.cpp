// WavPack: the first block's header gives the sample count, the sample size, the rate and whether
// the stream is hybrid (lossy without its correction file); its first metadata sub-blocks give a
// rate the header has no index for and the channels of a stream of more than two.
#include "containers/wavpack/wavpack_file.h"

#include <algorithm>

#include "containers/ape/stream_bounds.h"
#include "containers/property_support.h"

namespace sonitag::wavpack {

namespace {

// How much of the first block's sub-blocks is looked through for the channels and the rate.
constexpr size_t kSubBlockWindow = 1024;
constexpr uint32_t kSampleRates[] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                     32000, 44100, 48000, 64000, 88200, 96000, 192000};
constexpr uint32_t kMono = 1u << 2;
constexpr uint32_t kHybrid = 1u << 3;
constexpr uint32_t kFloat = 1u << 7;
constexpr uint32_t kUnknownLength = UINT32_MAX;

// Sub-block identifiers (without the flags of their upper bits).
constexpr uint8_t kChannelInfo = 0x0D;
constexpr uint8_t kSampleRate = 0x27;
constexpr uint8_t kIdMask = 0x3F;
constexpr uint8_t kLargeSubBlock = 0x80;
constexpr uint8_t kOddSize = 0x40;

// The channel count and the rate given by sub-blocks at the start of the block's data. A sub-block
// is an identifier, a size in 16-bit words (one byte, or three little-endian ones when large) and
// that many words, the last byte of which is padding when the size is odd.
void read_sub_blocks(ByteView data, AudioProperties& audio) {
  ByteReader reader(data);
  while (!reader.at_end()) {
    auto id = reader.read_u8();
    if (!id) return;
    auto size_bytes = reader.take((*id & kLargeSubBlock) ? 3 : 1);
    if (!size_bytes) return;
    size_t words = 0;
    for (size_t i = size_bytes->size(); i > 0; --i) words = (words << 8) | (*size_bytes)[i - 1];
    auto body = reader.take(words * 2);
    if (!body) return;
    ByteView value = body->first(body->size() - ((*id & kOddSize) && words ? 1 : 0));
    uint8_t kind = *id & kIdMask;
    if (kind == kChannelInfo && !value.empty() && value[0]) audio.channels = value[0];
    if (kind == kSampleRate && value.size() >= 3) {
      uint32_t rate = uint32_t{value[0]} | uint32_t{value[1]} << 8 | uint32_t{value[2]} << 16;
      if (rate) audio.sample_rate = rate;
    }
  }
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan) {
  AudioProperties audio;
  audio.codec = "WavPack";
  SONITAG_ASSIGN(Bytes head, source.read_at(region.start, kBlockHeaderSize + kSubBlockWindow));
  ByteReader reader(head);
  auto magic = reader.take(4);
  auto block_size = reader.read_u32_le();
  reader.skip(2 + 1);  // version, high bits of the block index
  auto samples_high = reader.read_u8();
  auto samples = reader.read_u32_le();
  reader.skip(4 + 4);  // block index and its samples
  auto flags = reader.read_u32_le();
  if (!magic || !starts_with(*magic, "wvpk") || !flags || !reader.skip(4)) return audio;

  audio.lossless = !(*flags & kHybrid);
  audio.bits_per_sample = (*flags & kFloat) ? 32 : ((*flags & 3) + 1) * 8;
  audio.channels = (*flags & kMono) ? 1 : 2;
  uint32_t rate_index = (*flags >> 23) & 0x0F;
  if (rate_index < std::size(kSampleRates)) audio.sample_rate = kSampleRates[rate_index];
  size_t data_size = *block_size >= kBlockHeaderSize - 8 ? *block_size - (kBlockHeaderSize - 8) : 0;
  read_sub_blocks(reader.rest().first(std::min(reader.remaining(), data_size)), audio);

  if (!audio.sample_rate || *samples == kUnknownLength) return audio;
  set_duration(audio, uint64_t{*samples_high} << 32 | *samples, *audio.sample_rate);
  audio.bitrate = average_bitrate(region.size(), audio.duration_ms);
  return audio;
}

}  // namespace sonitag::wavpack
