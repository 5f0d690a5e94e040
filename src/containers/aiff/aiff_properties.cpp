// AIFF and AIFF-C: the "COMM" chunk gives the channels, the frame count, the sample size, the rate
// (an 80-bit float) and, in AIFF-C, the compression type. The frames are no more than the sound
// data holds.
#include "containers/aiff/aiff_file.h"

#include <cmath>

#include "containers/apple_sound_codings.h"
#include "containers/iff/iff_chunks.h"
#include "containers/property_support.h"

namespace sonitag::aiff {

namespace {

constexpr size_t kCommFields = 18 + 4;
// The sound data chunk starts with an offset and a block size.
constexpr uint64_t kSoundDataFields = 8;

// An IEEE 754 80-bit extended number: sign and 15-bit exponent, then a 64-bit mantissa with an
// explicit integer bit. Rates out of the range of an unsigned 32-bit number are refused.
std::optional<uint32_t> read_extended_rate(ByteReader& reader) {
  auto sign_exponent = reader.read_u16_be();
  auto mantissa = reader.read_u64_be();
  if (!sign_exponent || !mantissa || (*sign_exponent & 0x8000)) return std::nullopt;
  int exponent = static_cast<int>(*sign_exponent & 0x7FFF) - 16383 - 63;
  double rate = std::ldexp(static_cast<double>(*mantissa), exponent);
  if (!(rate >= 1.0 && rate < UINT32_MAX)) return std::nullopt;
  return static_cast<uint32_t>(std::lround(rate));
}

Status fill_aiff(ByteSource& source, const iff::ChunkLayout* walked, AudioProperties& audio) {
  if (walked == nullptr) return {};
  const iff::ChunkLayout& layout = *walked;
  // read_layout makes sure there is a "COMM" chunk of at least 18 bytes.
  const iff::Chunk* comm = layout.first("COMM");
  SONITAG_ASSIGN(Bytes fields, source.read_at(comm->data_offset(), static_cast<size_t>(std::min<uint64_t>(comm->data_size, kCommFields))));
  ByteReader reader(fields);
  auto channels = reader.read_u16_be();
  auto frames = reader.read_u32_be();
  auto bits = reader.read_u16_be();
  auto rate = read_extended_rate(reader);
  if (!channels || !frames || !bits) return {};
  static constexpr AppleSoundCoding kAiff{"NONE", "PCM", true, 0};
  const AppleSoundCoding* coding = &kAiff;
  SONITAG_ASSIGN(Bytes form, source.read_at(8, 4));
  auto type = reader.take(4);
  if (starts_with(form, "AIFC") && type) coding = apple_sound_coding(*type);
  audio.codec = coding ? coding->codec : "";
  audio.lossless = coding && coding->lossless;
  if (*channels) audio.channels = *channels;
  if (coding && coding->lossless && *bits) {
    audio.bits_per_sample = *bits;
  } else if (coding && coding->bits) {
    audio.bits_per_sample = coding->bits;
  }
  if (!rate) return {};
  audio.sample_rate = *rate;
  const iff::Chunk* sound = layout.first(kForm.sound_chunk);
  uint64_t sound_bytes = sound && sound->data_size > kSoundDataFields ? sound->data_size - kSoundDataFields : 0;
  // A frame count beyond what the sound data holds: the data is what plays.
  uint64_t played = *frames;
  if (sound && audio.lossless && *channels && *bits) {
    uint64_t held = sound_bytes / (uint64_t{*channels} * ((*bits + 7u) / 8u));
    if (held < played) {
      played = held;
      audio.duration_exact = false;
    }
  }
  if (sound && sound->open) audio.duration_exact = false;
  set_duration(audio, played, *rate);
  if (sound_bytes) audio.bitrate = average_bitrate(sound_bytes, audio.duration_ms);
  return {};
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, const iff::ChunkLayout* layout) {
  return filled([&](AudioProperties& audio) { return fill_aiff(source, layout, audio); });
}

}  // namespace sonitag::aiff
