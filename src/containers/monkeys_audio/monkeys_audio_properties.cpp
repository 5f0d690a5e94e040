// Monkey's Audio: from version 3.98 on a descriptor, then a header of the frame layout and the
// sample format; before it, one header of both. The length is the full frames and the last one.
#include "containers/monkeys_audio/monkeys_audio_file.h"

#include "containers/ape/stream_bounds.h"
#include "containers/property_support.h"

namespace sonitag::monkeys_audio {

namespace {

// Flags of the old header's sample format.
constexpr uint16_t kEightBit = 0x0001;
constexpr uint16_t kTwentyFourBit = 0x0008;
// Compared with the whole compression field, not tested as a bit like the flags above.
constexpr uint16_t kExtraHigh = 4000;

// What both header layouts boil down to, so that read_properties() need not know the version.
struct Layout {
  uint32_t blocks_per_frame = 0;
  uint32_t final_frame_blocks = 0;
  uint32_t total_frames = 0;
  uint32_t bits = 0;
  uint32_t channels = 0;
  uint32_t sample_rate = 0;
};

// Before version 3.98 the frame length follows from the version and the compression level.
uint32_t old_blocks_per_frame(uint16_t version, uint16_t compression) {
  // Tested from the newest version down. Version 3970 gives 294912 blocks; version 3800 gives
  // 73728 at compression 4000 but 9216 at 2000.
  if (version >= 3950) return 73728 * 4;
  if (version >= 3900 || (version >= 3800 && compression == kExtraHigh)) return 73728;
  return 9216;
}

// An empty result means a wrong magic or a header cut short; an error comes only from a failed
// read.
Result<std::optional<Layout>> read_layout(ByteSource& source, uint64_t start) {
  SONITAG_ASSIGN(Bytes head, source.read_at(start, 16));
  ByteReader reader(head);
  auto magic = reader.take(4);
  auto version = reader.read_u16_le();
  if (!magic || !starts_with(*magic, "MAC ") || !version) return std::optional<Layout>();
  Layout layout;
  if (*version >= kDescriptorVersion) {
    reader.skip(2);
    auto descriptor_size = reader.read_u32_le();
    if (!descriptor_size) return std::optional<Layout>();
    // Going by the stored descriptor size steps over a descriptor longer than 52 bytes.
    SONITAG_ASSIGN(Bytes fields, source.read_at(start + *descriptor_size, kHeaderSize));
    ByteReader header(fields);
    header.skip(2 + 2);  // compression level, format flags
    auto blocks = header.read_u32_le();
    auto final_blocks = header.read_u32_le();
    auto frames = header.read_u32_le();
    auto bits = header.read_u16_le();
    auto channels = header.read_u16_le();
    auto rate = header.read_u32_le();
    if (!blocks || !final_blocks || !frames || !bits || !channels || !rate) return std::optional<Layout>();
    layout = {*blocks, *final_blocks, *frames, *bits, *channels, *rate};
  } else {
    SONITAG_ASSIGN(Bytes fields, source.read_at(start, kOldHeaderSize));
    // Skips the magic and version, 4 + 2 bytes. The cap keeps the subspan valid after a short
    // read, and the field reads then come back empty.
    ByteReader header(ByteView(fields).subspan(std::min<size_t>(6, fields.size())));
    auto compression = header.read_u16_le();
    auto flags = header.read_u16_le();
    auto channels = header.read_u16_le();
    auto rate = header.read_u32_le();
    bool sizes_skipped = header.skip(4 + 4);  // WAV header and tail sizes
    auto frames = header.read_u32_le();
    auto final_blocks = header.read_u32_le();
    if (!compression || !flags || !channels || !rate || !sizes_skipped || !frames || !final_blocks) {
      return std::optional<Layout>();
    }
    // The 8-bit flag wins if both are set; with neither, samples have 16 bits.
    uint32_t bits = (*flags & kEightBit) ? 8 : (*flags & kTwentyFourBit) ? 24 : 16;
    layout = {old_blocks_per_frame(*version, *compression), *final_blocks, *frames, bits, *channels, *rate};
  }
  return std::optional(layout);
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan) {
  AudioProperties audio;
  audio.codec = "Monkey's Audio";
  audio.lossless = true;
  SONITAG_ASSIGN(std::optional<Layout> layout, read_layout(source, region.start));
  // An unreadable header still yields the codec and the lossless mark.
  if (!layout || layout->sample_rate == 0 || layout->channels == 0) return audio;
  audio.sample_rate = layout->sample_rate;
  audio.channels = layout->channels;
  if (layout->bits) audio.bits_per_sample = layout->bits;
  // Zero frames would wrap in the subtraction below, and a last frame longer than a full one
  // cannot be right. The format fields set so far are kept, without a length.
  if (layout->total_frames == 0 || layout->final_frame_blocks > layout->blocks_per_frame) return audio;
  // Every frame but the last is full: 100 frames of 73728 blocks with 1000 in the last make 99 *
  // 73728 + 1000 = 7300072 blocks, about 165.5 seconds at 44100 Hz. The product is taken in 64
  // bits because 32 could overflow.
  uint64_t blocks = uint64_t{layout->total_frames - 1} * layout->blocks_per_frame + layout->final_frame_blocks;
  set_duration(audio, blocks, layout->sample_rate);
  // Needs the duration, so it comes after set_duration().
  audio.bitrate = average_bitrate(region.size(), audio.duration_ms);
  return audio;
}

}  // namespace sonitag::monkeys_audio
