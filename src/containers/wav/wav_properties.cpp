// WAV: the "fmt " chunk gives the coding, the rate, the channels and the sample size; the length is
// the "data" chunk's blocks for PCM, else the sample count of the "fact" chunk (in "ds64" for RF64),
// no more than the data holds.
#include "containers/wav/wav_file.h"

#include "containers/iff/iff_chunks.h"
#include "containers/property_support.h"

namespace sonitag::wav {

namespace {

constexpr uint16_t kPcm = 0x0001;
constexpr uint16_t kFloat = 0x0003;
constexpr uint16_t kExtensible = 0xFFFE;
// The format fields, then the extension of WAVE_FORMAT_EXTENSIBLE up to its sub-format's code.
constexpr size_t kFormatFields = 16 + 2 + 2 + 4 + 2;

struct Coding {
  uint16_t format;
  const char* codec;
  bool lossless;
  // The format's bits per sample field is the size of a coded sample (not 0 or the decoded size).
  bool sized;
  // Each block of the data chunk is one frame, so that the data gives the frame count.
  bool frame_blocks;
};

constexpr Coding kCodings[] = {
    {kPcm, "PCM", true, true, true},     {kFloat, "IEEE float", true, true, true}, {0x0002, "Microsoft ADPCM", false, true, false},
    {0x0006, "A-law", false, true, true}, {0x0007, "mu-law", false, true, true},    {0x0011, "IMA ADPCM", false, true, false},
    {0x0031, "GSM 6.10", false, false, false}, {0x0050, "MP2", false, false, false}, {0x0055, "MP3", false, false, false},
    {0x2000, "AC-3", false, false, false},
};

const Coding* coding_of(uint16_t format) {
  for (const Coding& coding : kCodings) {
    if (coding.format == format) return &coding;
  }
  return nullptr;
}

Status fill_wav(ByteSource& source, const iff::ChunkLayout* walked, AudioProperties& audio) {
  if (walked == nullptr) return {};
  const iff::ChunkLayout& layout = *walked;
  const iff::Chunk* fmt = layout.first("fmt ");
  if (!fmt) return {};
  SONITAG_ASSIGN(Bytes fields, source.read_at(fmt->data_offset(), static_cast<size_t>(std::min<uint64_t>(fmt->data_size, kFormatFields))));
  ByteReader reader(fields);
  auto format = reader.read_u16_le();
  auto channels = reader.read_u16_le();
  auto rate = reader.read_u32_le();
  auto byte_rate = reader.read_u32_le();
  auto block_align = reader.read_u16_le();
  auto bits = reader.read_u16_le();
  if (!format || !channels || !rate || !byte_rate || !block_align || !bits) return {};
  uint16_t code = *format;
  uint16_t sample_bits = *bits;
  if (code == kExtensible) {
    reader.skip(2);  // extension size
    // The bits that hold the sample, where the container's sample is larger (24 in 32).
    auto valid_bits = reader.read_u16_le();
    if (valid_bits && *valid_bits && *valid_bits < sample_bits) sample_bits = *valid_bits;
    reader.skip(4);  // channel mask
    code = reader.read_u16_le().value_or(0);
  }
  const Coding* coding = coding_of(code);
  audio.codec = coding ? coding->codec : "";
  audio.lossless = coding && coding->lossless;
  if (*channels) audio.channels = *channels;
  if (*rate) audio.sample_rate = *rate;
  if (coding && coding->sized && sample_bits) audio.bits_per_sample = sample_bits;

  const iff::Chunk* data = layout.first(kForm.sound_chunk);
  const iff::Chunk* fact = layout.first("fact");
  // The frames the data chunk holds, where each block is one.
  std::optional<uint64_t> held;
  if (coding && coding->frame_blocks && data && *block_align) held = data->data_size / *block_align;
  std::optional<uint64_t> counted;
  if (fact) {
    SONITAG_ASSIGN(Bytes count, source.read_at(fact->data_offset(), fact->data_size >= 4 ? 4 : 0));
    counted = ByteReader(count).read_u32_le();
    if (counted && *counted == iff::kSizeInDs64 && layout.ds64) counted = layout.ds64->sample_count;
  }
  if (coding && coding->lossless && held) {
    set_duration(audio, *held, *rate);
  } else if (counted) {
    // A count beyond what the data holds: the data is what plays.
    set_duration(audio, held ? std::min(*counted, *held) : *counted, *rate);
    if (held && *counted > *held) audio.duration_exact = false;
  } else if (held) {
    set_duration(audio, *held, *rate);
  } else if (data && *byte_rate) {
    audio.duration_ms = static_cast<double>(data->data_size) * 1000.0 / *byte_rate;
    audio.duration_exact = false;
  }
  // A data chunk cut off by the end of the file: its length is what is there.
  if (data && data->open) audio.duration_exact = false;
  if (data) audio.bitrate = average_bitrate(data->data_size, audio.duration_ms);
  if (!audio.bitrate && *byte_rate && *byte_rate <= UINT32_MAX / 8) audio.bitrate = *byte_rate * 8;
  return {};
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, const iff::ChunkLayout* layout) {
  return filled([&](AudioProperties& audio) { return fill_wav(source, layout, audio); });
}

}  // namespace sonitag::wav
