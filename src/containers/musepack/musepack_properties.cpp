// Musepack: SV7's fixed header gives the frame count, the rate and, in a gapless stream, the length
// of the last frame; SV8's stream header packet ("SH") the sample count and the silence before it.
#include "containers/musepack/musepack_file.h"

#include <algorithm>

#include "containers/ape/stream_bounds.h"
#include "containers/property_support.h"

namespace sonitag::musepack {

namespace {

constexpr size_t kHeadWindow = 4096;
constexpr uint32_t kSamplesPerFrame = 1152;
constexpr uint32_t kSampleRates[] = {44100, 48000, 37800, 32000};
// The packets looked through for the stream header, which comes first in every encoder's files.
constexpr int kMostPackets = 8;

void read_sv7(ByteView head, AudioProperties& audio) {
  audio.codec = "Musepack SV7";
  ByteReader reader(head);
  reader.skip(4);
  auto frames = reader.read_u32_le();
  auto flags = reader.read_u32_le();
  reader.skip(8);  // replay gain
  auto gapless = reader.read_u32_le();
  if (!frames || !flags || !gapless) return;
  uint32_t rate = kSampleRates[(*flags >> 16) & 3];
  audio.sample_rate = rate;
  audio.channels = 2;
  uint64_t samples = uint64_t{*frames} * kSamplesPerFrame;
  // A gapless stream: the last frame's own length, in the 11 bits after the flag.
  if ((*gapless >> 31) && *frames > 0) samples = uint64_t{*frames - 1} * kSamplesPerFrame + ((*gapless >> 20) & 0x7FF);
  set_duration(audio, samples, rate);
}

void read_sv8(ByteView head, AudioProperties& audio) {
  audio.codec = "Musepack SV8";
  ByteReader packets(head.subspan(4));
  for (int n = 0; n < kMostPackets && !packets.at_end(); ++n) {
    size_t packet_start = packets.position();
    auto key = packets.take(2);
    auto size = read_varint(packets);
    // The size counts the key and its own bytes.
    size_t header_size = packets.position() - packet_start;
    if (!key || !size || *size < header_size) return;
    auto payload = packets.take(static_cast<size_t>(std::min<uint64_t>(*size - header_size, packets.remaining())));
    if (!payload) return;
    if (!starts_with(*key, "SH")) continue;
    ByteReader fields(*payload);
    fields.skip(4 + 1);  // CRC, stream version
    auto samples = read_varint(fields);
    auto silence = read_varint(fields);
    auto rate_band = fields.read_u8();
    auto channels = fields.read_u8();
    if (!samples || !silence || !rate_band || !channels) return;
    uint32_t rate_index = *rate_band >> 5;
    if (rate_index >= std::size(kSampleRates)) return;
    audio.sample_rate = kSampleRates[rate_index];
    audio.channels = (*channels >> 4) + 1u;
    set_duration(audio, *samples > *silence ? *samples - *silence : 0, *audio.sample_rate);
    return;
  }
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan) {
  AudioProperties audio;
  SONITAG_ASSIGN(Bytes head, source.read_at(region.start, kHeadWindow));
  if (starts_with(head, "MP+") && head.size() > 3 && (head[3] & 0x0F) == 7) {
    read_sv7(head, audio);
  } else if (starts_with(head, "MPCK")) {
    read_sv8(head, audio);
  } else {
    return audio;
  }
  audio.bitrate = average_bitrate(region.size(), audio.duration_ms);
  return audio;
}

}  // namespace sonitag::musepack
