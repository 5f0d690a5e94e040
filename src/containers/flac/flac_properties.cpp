// FLAC: the STREAMINFO block gives the rate, the channels, the sample size and the sample count;
// the bitrate is that of the frames after the metadata blocks.
#include "containers/flac/flac_file.h"

#include "containers/ape/stream_bounds.h"
#include "containers/flac/flac_blocks.h"
#include "containers/property_support.h"

namespace sonitag::flac {

namespace {

constexpr size_t kStreamInfoFields = 18;

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, const StreamLayout* layout, DurationScan) {
  AudioProperties audio;
  audio.codec = "FLAC";
  audio.lossless = true;
  if (layout == nullptr) return audio;
  // walk_blocks makes sure the first block is a STREAMINFO of at least 18 bytes, all in the file.
  SONITAG_ASSIGN(Bytes info, source.read_at(layout->blocks.front().body_offset, kStreamInfoFields));
  ByteReader reader(info);
  if (!reader.skip(10)) return audio;  // block sizes and frame sizes
  auto packed = reader.read_u64_be();
  if (!packed) return audio;
  // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of sample count.
  uint32_t sample_rate = static_cast<uint32_t>(*packed >> 44);
  if (sample_rate == 0) return audio;
  audio.sample_rate = sample_rate;
  audio.channels = static_cast<uint32_t>((*packed >> 41) & 7) + 1;
  audio.bits_per_sample = static_cast<uint32_t>((*packed >> 36) & 31) + 1;
  uint64_t samples = *packed & 0xFFFFFFFFFull;
  if (samples == 0) return audio;  // not known to the encoder
  set_duration(audio, samples, sample_rate);
  SONITAG_ASSIGN(uint64_t end, ape::trailing_tags_start(source, layout->audio_start));
  if (end > layout->audio_start) audio.bitrate = average_bitrate(end - layout->audio_start, audio.duration_ms);
  return audio;
}

}  // namespace sonitag::flac
