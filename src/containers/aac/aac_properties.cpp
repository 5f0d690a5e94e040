// AAC in ADTS: no header gives the length of the stream. The frame headers of a window at the
// start are counted; a stream that ends within the window is measured exactly, a longer one is
// estimated from the average frame there and the size of the stream, or, for an exact duration,
// every frame header of the stream is read.
#include "containers/aac/aac_file.h"

#include <algorithm>

#include "containers/ape/stream_bounds.h"
#include "containers/mpeg/frame_run.h"
#include "containers/mpeg/frame_sync.h"
#include "containers/property_support.h"

namespace sonitag::aac {

namespace {

constexpr size_t kCountedWindow = 32 * 1024;
constexpr size_t kHeaderSize = 7;
constexpr uint32_t kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
constexpr uint32_t kSamplesPerBlock = 1024;

struct AdtsHeader {
  uint32_t sample_rate = 0;
  uint32_t channels = 0;  // 0: given by a program config element in the stream
  size_t length = 0;
  uint32_t samples = 0;
};

std::optional<AdtsHeader> parse_adts(ByteView bytes) {
  if (bytes.size() < kHeaderSize || bytes[0] != 0xFF || !mpeg::is_adts_sync(bytes[1])) return std::nullopt;
  uint32_t rate_index = (bytes[2] >> 2) & 0x0F;
  if (rate_index >= std::size(kSampleRates)) return std::nullopt;
  AdtsHeader header;
  header.sample_rate = kSampleRates[rate_index];
  header.channels = ((bytes[2] & 1u) << 2) | (bytes[3] >> 6);
  header.length = ((bytes[3] & 3u) << 11) | (uint32_t{bytes[4]} << 3) | (bytes[5] >> 5);
  header.samples = ((bytes[6] & 3u) + 1) * kSamplesPerBlock;
  if (header.length < kHeaderSize) return std::nullopt;
  return header;
}

std::optional<size_t> find_first_header(ByteView head) {
  size_t limit = std::min(head.size(), mpeg::kJunkSearchLimit);
  for (size_t i = 0; i < limit; ++i) {
    if (parse_adts(head.subspan(i))) return i;
  }
  return std::nullopt;
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration) {
  AudioProperties audio;
  if (region.size() == 0) return audio;
  SONITAG_ASSIGN(Bytes window, source.read_at(region.start, static_cast<size_t>(std::min<uint64_t>(
                                                                region.size(), mpeg::kJunkSearchLimit + kCountedWindow))));
  std::optional<size_t> first_at = find_first_header(window);
  if (!first_at) return audio;
  ByteView frames = ByteView(window).subspan(*first_at);
  AdtsHeader first = *parse_adts(frames);
  audio.codec = "AAC";
  audio.sample_rate = first.sample_rate;
  if (first.channels) audio.channels = first.channels;

  auto frame_at = [&](ByteView bytes) -> std::optional<mpeg::FrameSize> {
    std::optional<AdtsHeader> header = parse_adts(bytes);
    if (!header || header->sample_rate != first.sample_rate) return std::nullopt;
    return mpeg::FrameSize{header->length, header->samples};
  };
  uint64_t audio_bytes = region.size() - *first_at;
  mpeg::FrameRun run;
  if (duration == DurationScan::exact) {
    // Every frame header to the end: the length, unless a damaged frame stops the count.
    SONITAG_ASSIGN(run, mpeg::scan_frames(source, region.start + *first_at, region.end, kHeaderSize, frame_at));
  } else {
    run = mpeg::count_frames(frames, frame_at);
  }
  mpeg::measure_by_run(audio, run, audio_bytes, first.sample_rate);
  return audio;
}

}  // namespace sonitag::aac
