// AIFF and AIFF-C: the "COMM" chunk gives the channels, the frame count, the sample size, the rate
// (an 80-bit float) and, in AIFF-C, the compression type.
#include "containers/aiff/aiff_file.h"

#include <cmath>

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

struct Coding {
  const char* type;
  const char* codec;
  bool pcm;
};

constexpr Coding kCodings[] = {
    {"NONE", "PCM", true},        {"twos", "PCM", true},       {"sowt", "PCM", true},
    {"raw ", "PCM", true},        {"in24", "PCM", true},       {"in32", "PCM", true},
    {"fl32", "IEEE float", true}, {"FL32", "IEEE float", true}, {"fl64", "IEEE float", true},
    {"FL64", "IEEE float", true}, {"alaw", "A-law", false},     {"ulaw", "mu-law", false},
    {"ALAW", "A-law", false},     {"ULAW", "mu-law", false},    {"ima4", "IMA ADPCM", false},
};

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
  Coding coding{"NONE", "PCM", true};
  SONITAG_ASSIGN(Bytes form, source.read_at(8, 4));
  auto type = reader.take(4);
  if (starts_with(form, "AIFC") && type) {
    coding = {"", "", false};
    for (const Coding& known : kCodings) {
      if (starts_with(*type, known.type)) coding = known;
    }
  }
  audio.codec = coding.codec;
  audio.lossless = coding.pcm;
  if (*channels) audio.channels = *channels;
  if (coding.pcm && *bits) audio.bits_per_sample = *bits;
  if (!rate) return {};
  audio.sample_rate = *rate;
  set_duration(audio, *frames, *rate);
  const iff::Chunk* sound = layout.first(kForm.sound_chunk);
  if (sound && sound->data_size > kSoundDataFields) audio.bitrate = average_bitrate(sound->data_size - kSoundDataFields, audio.duration_ms);
  return {};
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, const iff::ChunkLayout* layout) {
  return filled([&](AudioProperties& audio) { return fill_aiff(source, layout, audio); });
}

}  // namespace sonitag::aiff
