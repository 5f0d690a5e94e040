// MPEG audio: the first frame header, then the Xing/Info header (with LAME's delay and padding) or
// the VBRI header in that frame, which give the frame count; without either, the frames of a
// window at the start are counted and the rest of the stream is estimated from them, or, for an
// exact duration, every frame header of the stream is read.
#include "containers/mpeg/mpeg_file.h"

#include <algorithm>

#include "containers/ape/stream_bounds.h"
#include "containers/mpeg/frame_run.h"
#include "containers/mpeg/frame_sync.h"
#include "containers/mpeg/mpeg_frame.h"
#include "containers/property_support.h"

namespace sonitag::mpeg {

namespace {

// The first frame is looked for as far as identification looks; the window holds it and the
// start of the next. The largest frame (layer II, 384 kbit/s at 32 kHz) is 1728 bytes.
constexpr size_t kLargestFrame = 1728;
constexpr size_t kHeadWindow = kJunkSearchLimit + 2 * kLargestFrame + 4;
// The frames counted where no header gives their number.
constexpr size_t kCountedWindow = 32 * 1024;
// From the first frame: where a VBRI header sits, whatever the channels.
constexpr size_t kVbriAt = 36;
constexpr size_t kFrameHeaderSize = 4;

struct FoundFrame {
  size_t offset = 0;
  MpegFrame frame;
};

// A valid header, followed by another of the same stream unless the window ends first.
std::optional<FoundFrame> find_first_frame(ByteView head) {
  size_t limit = std::min(head.size(), kJunkSearchLimit);
  for (size_t i = 0; i < limit; ++i) {
    if (head[i] != 0xFF) continue;
    std::optional<MpegFrame> frame = parse_mpeg_frame(head.subspan(i));
    if (!frame) continue;
    if (frame->length + 4 <= head.size() - i) {
      std::optional<MpegFrame> next = parse_mpeg_frame(head.subspan(i + frame->length));
      if (!next || !next->same_stream(*frame)) continue;
    }
    return FoundFrame{i, *frame};
  }
  return std::nullopt;
}

struct LengthHeader {
  std::optional<uint32_t> frames;  // after the header's own frame
  std::optional<uint32_t> bytes;
  uint32_t delay = 0;  // LAME's encoder delay and padding, in samples
  uint32_t padding = 0;
  bool constant_bitrate = false;  // an "Info" header
};

// The LAME tag that follows a Xing or Info header: a version text, then at 21 bytes in the encoder
// delay and the padding, twelve bits each.
void read_lame_tag(ByteReader reader, LengthHeader& header) {
  auto version = reader.take(9);
  if (!version || !(starts_with(*version, "LAME") || starts_with(*version, "Lavc") || starts_with(*version, "Lavf")))
    return;
  if (!reader.skip(12)) return;
  auto delays = reader.read_u24_be();
  if (!delays) return;
  header.delay = *delays >> 12;
  header.padding = *delays & 0xFFF;
}

std::optional<LengthHeader> read_xing(ByteView frame_bytes, const MpegFrame& frame) {
  size_t at = frame.side_info_end();
  // Some decoders place the header as if a frame never had a CRC; either place is taken.
  auto is_xing_at = [&](size_t offset) { return equals_at(frame_bytes, offset, "Xing") || equals_at(frame_bytes, offset, "Info"); };
  if (!is_xing_at(at) && frame.has_crc && is_xing_at(at - 2)) at -= 2;
  if (!is_xing_at(at)) return std::nullopt;
  LengthHeader header;
  header.constant_bitrate = equals_at(frame_bytes, at, "Info");
  ByteReader reader(frame_bytes.subspan(at + 4));
  auto flags = reader.read_u32_be();
  if (!flags) return std::nullopt;
  if (*flags & 1) {
    header.frames = reader.read_u32_be();
    if (!header.frames) return std::nullopt;
  }
  if (*flags & 2) {
    header.bytes = reader.read_u32_be();
    if (!header.bytes) return std::nullopt;
  }
  if ((*flags & 4) && !reader.skip(100)) return header;  // the seek table
  if ((*flags & 8) && !reader.skip(4)) return header;    // the quality
  read_lame_tag(reader, header);
  return header;
}

std::optional<LengthHeader> read_vbri(ByteView frame_bytes) {
  if (!equals_at(frame_bytes, kVbriAt, "VBRI")) return std::nullopt;
  ByteReader reader(frame_bytes.subspan(kVbriAt + 4));
  reader.skip(6);  // version, delay, quality
  LengthHeader header;
  header.bytes = reader.read_u32_be();
  header.frames = reader.read_u32_be();
  if (!header.bytes || !header.frames) return std::nullopt;
  return header;
}

const char* codec_of(const MpegFrame& frame) { return frame.layer == 1 ? "MP1" : frame.layer == 2 ? "MP2" : "MP3"; }

void from_length_header(AudioProperties& audio, const MpegFrame& frame, const LengthHeader& header, uint64_t audio_bytes) {
  uint64_t samples = uint64_t{*header.frames} * frame.samples;
  uint64_t trimmed = header.delay + header.padding;
  set_duration(audio, samples > trimmed ? samples - trimmed : samples, frame.sample_rate);
  if (header.constant_bitrate) {
    audio.bitrate = frame.bitrate;
  } else {
    // The bytes are those of every frame, the delay and padding included.
    std::optional<double> stream_ms;
    if (samples) stream_ms = static_cast<double>(samples) * 1000.0 / frame.sample_rate;
    uint64_t stream_bytes = header.bytes ? *header.bytes : audio_bytes;
    audio.bitrate = average_bitrate(stream_bytes, stream_ms);
  }
}

// The size of the frame whose header starts `bytes`, when it is one of the stream of `first`.
auto frame_of_stream(const MpegFrame& first) {
  return [&first](ByteView bytes) -> std::optional<FrameSize> {
    std::optional<MpegFrame> frame = parse_mpeg_frame(bytes);
    if (!frame || !frame->same_stream(first)) return std::nullopt;
    return FrameSize{frame->length, frame->samples};
  };
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan duration) {
  AudioProperties audio;
  if (region.size() == 0) return audio;
  const uint64_t start = region.start, end = region.end;
  SONITAG_ASSIGN(Bytes head, source.read_at(start, static_cast<size_t>(std::min<uint64_t>(region.size(), kHeadWindow))));
  std::optional<FoundFrame> found = find_first_frame(head);
  if (!found) return audio;
  const MpegFrame& frame = found->frame;
  audio.codec = codec_of(frame);
  audio.sample_rate = frame.sample_rate;
  audio.channels = frame.channels;

  uint64_t audio_start = start + found->offset;
  uint64_t audio_bytes = end - audio_start;
  ByteView frame_bytes = ByteView(head).subspan(found->offset, std::min(frame.length, head.size() - found->offset));
  std::optional<LengthHeader> header = read_xing(frame_bytes, frame);
  if (!header && frame.layer == 3) header = read_vbri(frame_bytes);
  if (header && header->frames && *header->frames > 0) {
    from_length_header(audio, frame, *header, audio_bytes);
    return audio;
  }

  if (duration == DurationScan::exact) {
    // Every frame header to the end of the stream: the length, unless a damaged frame stops the
    // count, when the rest is estimated from the frames before it.
    SONITAG_ASSIGN(FrameRun run, scan_frames(source, audio_start, end, kFrameHeaderSize, frame_of_stream(frame)));
    measure_by_run(audio, run, audio_bytes, frame.sample_rate);
    return audio;
  }
  // The frames in a window from the first one on: what the head holds, and more up to the window.
  Bytes counted(head.begin() + static_cast<std::ptrdiff_t>(found->offset), head.end());
  uint64_t counted_end = start + head.size();
  if (counted.size() < kCountedWindow && counted_end < end) {
    size_t more = static_cast<size_t>(std::min<uint64_t>(kCountedWindow - counted.size(), end - counted_end));
    SONITAG_ASSIGN(Bytes rest, source.read_at(counted_end, more));
    counted.insert(counted.end(), rest.begin(), rest.end());
  }
  measure_by_run(audio, count_frames(counted, frame_of_stream(frame)), audio_bytes, frame.sample_rate);
  return audio;
}

}  // namespace sonitag::mpeg
