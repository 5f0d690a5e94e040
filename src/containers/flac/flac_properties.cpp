// FLAC: the STREAMINFO block gives the rate, the channels, the sample size and the sample count
// (where it gives none, an exact duration takes it from the last frame); the bitrate is that of
// the frames after the metadata blocks.
#include "containers/flac/flac_file.h"

#include "containers/ape/stream_bounds.h"
#include "containers/flac/flac_blocks.h"
#include "containers/flac/flac_frames.h"
#include "containers/property_support.h"

namespace sonitag::flac {

namespace {

constexpr size_t kStreamInfoFields = 18;

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, const StreamLayout* layout, DurationScan duration) {
  AudioProperties audio;
  audio.codec = "FLAC";
  audio.lossless = true;
  if (layout == nullptr) return audio;
  // walk_blocks makes sure the first block is a STREAMINFO of at least 18 bytes, all in the file.
  SONITAG_ASSIGN(Bytes info, source.read_at(layout->blocks.front().body_offset, kStreamInfoFields));
  ByteReader reader(info);
  reader.skip(2);  // the smallest block size
  auto largest_block = reader.read_u16_be();
  reader.skip(3);  // the smallest frame size
  auto largest_frame = reader.read_u24_be();
  auto packed = reader.read_u64_be();
  if (!largest_block || !largest_frame || !packed) return audio;
  // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of sample count.
  uint32_t sample_rate = static_cast<uint32_t>(*packed >> 44);
  if (sample_rate == 0) return audio;
  audio.sample_rate = sample_rate;
  audio.channels = static_cast<uint32_t>((*packed >> 41) & 7) + 1;
  audio.bits_per_sample = static_cast<uint32_t>((*packed >> 36) & 31) + 1;
  uint64_t samples = *packed & 0xFFFFFFFFFull;
  // Not known to the encoder (a stream written to a pipe): the last frame's header tells, when
  // an exact duration is asked for.
  if (samples == 0 && duration != DurationScan::exact) return audio;
  if (samples != 0) set_duration(audio, samples, sample_rate);
  if (layout->stopped) return audio;  // where the audio begins is not known
  SONITAG_ASSIGN(uint64_t end, ape::trailing_tags_start(source, layout->audio_start));
  if (samples == 0) {
    SONITAG_ASSIGN(std::optional<uint64_t> counted,
                   samples_by_last_frame(source, layout->audio_start, end, *largest_block, *largest_frame));
    if (!counted) return audio;
    set_duration(audio, *counted, sample_rate);
  }
  if (end > layout->audio_start) audio.bitrate = average_bitrate(end - layout->audio_start, audio.duration_ms);
  return audio;
}

}  // namespace sonitag::flac
