// WAV: the "fmt " chunk gives the coding, the rate, the channels and the sample size; the length is
// the "data" chunk's blocks for PCM, else the sample count of the "fact" chunk.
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

const char* codec_of(uint16_t format) {
  switch (format) {
    case kPcm: return "PCM";
    case kFloat: return "IEEE float";
    case 0x0002: return "Microsoft ADPCM";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0050: return "MP2";
    case 0x0055: return "MP3";
    case 0x2000: return "AC-3";
    default: return "";
  }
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
  uint16_t coding = *format;
  if (coding == kExtensible) {
    reader.skip(2 + 2 + 4);  // extension size, valid bits, channel mask
    coding = reader.read_u16_le().value_or(0);
  }
  bool pcm = coding == kPcm || coding == kFloat;
  audio.codec = codec_of(coding);
  audio.lossless = pcm;
  if (*channels) audio.channels = *channels;
  if (*rate) audio.sample_rate = *rate;
  if (pcm && *bits) audio.bits_per_sample = *bits;

  const iff::Chunk* data = layout.first(kForm.sound_chunk);
  const iff::Chunk* fact = layout.first("fact");
  if (pcm && data && *block_align) {
    set_duration(audio, data->data_size / *block_align, *rate);
  } else if (fact) {
    SONITAG_ASSIGN(Bytes count, source.read_at(fact->data_offset(), fact->data_size >= 4 ? 4 : 0));
    if (auto samples = ByteReader(count).read_u32_le()) set_duration(audio, *samples, *rate);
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
