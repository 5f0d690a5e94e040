// Audio properties from byte-built stream headers: the layouts of the MPEG length headers (Xing,
// Info, VBRI, LAME's delay and padding), estimates where no header gives the length, the bounded
// end window of Ogg, and damaged, cut and unreadable files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "allocation_counter.h"
#include "containers/identify.h"
#include "containers/ogg/ogg_page.h"
#include "containers/container_table.h"
#include "counting_source.h"
#include "iff_test_chunks.h"
#include "test_support.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::repeated;

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no CRC: 417 bytes a frame (418 padded), 1152 samples.
constexpr size_t kFrameLength = 417;
constexpr double kFrameMs = 1152 * 1000.0 / 44100;
const Bytes kStereoHeader = {0xFF, 0xFB, 0x90, 0x00};
const Bytes kMonoHeader = {0xFF, 0xFB, 0x90, 0xC0};
const Bytes kCrcHeader = {0xFF, 0xFA, 0x90, 0x00};

// A frame of the header's length: `body` right after the header, zeros after it.
Bytes frame(const Bytes& header, const Bytes& body = {}) {
  Bytes out = bytes_of(header, body);
  out.resize(kFrameLength, 0);
  return out;
}
Bytes frames(size_t count) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) {
    Bytes one = frame(kStereoHeader);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes le16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A Xing or Info header with every field, and a LAME tag whose delay and padding are given.
Bytes xing(const char* tag, uint32_t frame_count, uint32_t byte_count, std::optional<std::pair<int, int>> lame) {
  Bytes out = bytes_of(tag, be32(0x0F), be32(frame_count), be32(byte_count), repeated(100, 0), be32(50));
  if (lame) {
    uint32_t packed = uint32_t(lame->first) << 12 | uint32_t(lame->second);
    out = bytes_of(out, "LAME3.100", repeated(12, 0), {int(packed >> 16), int(packed >> 8 & 0xFF), int(packed & 0xFF)},
                   repeated(12, 0));
  }
  return out;
}

Result<AudioProperties> properties_of(const Bytes& bytes) {
  SpanSource source(bytes);
  auto kind = identify(source);
  if (!kind.ok() || !kind->has_value()) return fail(LibError::unknown_container());
  return read_audio_properties(source, **kind);
}

struct LengthHeaderCase {
  const char* name;
  Bytes first_frame;
  double duration_ms;
  uint32_t bitrate;
  uint32_t channels;
};

TEST(MpegProperties, LengthHeadersGiveTheFrameCount) {
  const double hundred_frames_ms = 100 * kFrameMs;
  const LengthHeaderCase cases[] = {
      {"Xing with LAME's delay and padding", frame(kStereoHeader, bytes_of(repeated(32, 0), xing("Xing", 100, 50000, {{576, 1000}}))),
       (100 * 1152 - 1576) * 1000.0 / 44100, uint32_t(std::lround(50000 * 8 / (hundred_frames_ms / 1000))), 2},
      {"Xing without a LAME tag", frame(kStereoHeader, bytes_of(repeated(32, 0), xing("Xing", 100, 50000, std::nullopt))),
       hundred_frames_ms, uint32_t(std::lround(50000 * 8 / (hundred_frames_ms / 1000))), 2},
      {"Info: constant bitrate", frame(kStereoHeader, bytes_of(repeated(32, 0), xing("Info", 100, 41700, {{576, 0}}))),
       (100 * 1152 - 576) * 1000.0 / 44100, 128000, 2},
      {"Xing after mono side information", frame(kMonoHeader, bytes_of(repeated(17, 0), xing("Xing", 100, 50000, std::nullopt))),
       hundred_frames_ms, uint32_t(std::lround(50000 * 8 / (hundred_frames_ms / 1000))), 1},
      {"Xing after a CRC", frame(kCrcHeader, bytes_of(repeated(34, 0), xing("Xing", 100, 50000, std::nullopt))),
       hundred_frames_ms, uint32_t(std::lround(50000 * 8 / (hundred_frames_ms / 1000))), 2},
      {"Xing placed as if there were no CRC", frame(kCrcHeader, bytes_of(repeated(32, 0), xing("Xing", 100, 50000, std::nullopt))),
       hundred_frames_ms, uint32_t(std::lround(50000 * 8 / (hundred_frames_ms / 1000))), 2},
      {"VBRI", frame(kStereoHeader, bytes_of(repeated(32, 0), "VBRI", le16(0), repeated(4, 0), be32(60000), be32(100))),
       hundred_frames_ms, uint32_t(std::lround(60000 * 8 / (hundred_frames_ms / 1000))), 2},
  };
  for (const LengthHeaderCase& c : cases) {
    auto audio = properties_of(bytes_of(c.first_frame, frames(3)));
    ASSERT_TRUE(audio.ok()) << c.name;
    EXPECT_EQ(audio->codec, "MP3") << c.name;
    EXPECT_EQ(audio->sample_rate, 44100u) << c.name;
    EXPECT_EQ(audio->channels, c.channels) << c.name;
    ASSERT_TRUE(audio->duration_ms) << c.name;
    EXPECT_NEAR(*audio->duration_ms, c.duration_ms, 0.001) << c.name;
    EXPECT_TRUE(audio->duration_exact) << c.name;
    EXPECT_NEAR(double(audio->bitrate.value_or(0)), c.bitrate, 1) << c.name;
  }
}

// Without a length header the frames of the first 32 KiB are counted: a stream that ends there is
// measured, a longer one estimated from them. The estimate reads no further than the window.
TEST(MpegProperties, WithoutALengthHeaderTheFirstFramesAreCounted) {
  const Bytes tag = bytes_of("ID3", {4, 0, 0, 0, 0, 0, 20}, repeated(20, 0));
  for (size_t count : {10, 2000}) {
    Bytes file = bytes_of(tag, repeated(7, 0), frames(count));
    SpanSource span(file);
    test::CountingSource source(span);
    auto audio = read_audio_properties(source, ContainerKind::mpeg);
    ASSERT_TRUE(audio.ok());
    ASSERT_TRUE(audio->duration_ms) << count;
    EXPECT_EQ(audio->duration_exact, count == 10);
    EXPECT_NEAR(*audio->duration_ms, count * kFrameMs, count * kFrameMs / 100) << count;
    EXPECT_NEAR(double(audio->bitrate.value_or(0)), 128000, 1280) << count;
    EXPECT_LE(source.bytes_read(), 40u * 1024) << count;
  }
}

// For an exact duration every frame header is read to the end of the stream, the tags at the end
// left out; a frame that is none stops the count, and the rest is estimated from the frames before.
TEST(MpegProperties, AnExactDurationCountsEveryFrame) {
  const Bytes tag = bytes_of("ID3", {4, 0, 0, 0, 0, 0, 20}, repeated(20, 0));
  const Bytes id3v1 = bytes_of("TAG", repeated(125, 0));
  for (bool damaged : {false, true}) {
    Bytes file = bytes_of(tag, frames(1500), damaged ? repeated(418, 0x55) : Bytes{}, frames(500), id3v1);
    SpanSource source(file);
    auto audio = read_audio_properties(source, ContainerKind::mpeg, DurationScan::exact);
    ASSERT_TRUE(audio.ok() && audio->duration_ms);
    EXPECT_EQ(audio->duration_exact, !damaged);
    if (!damaged) {
      EXPECT_DOUBLE_EQ(*audio->duration_ms, 2000 * 1152 * 1000.0 / 44100);
    }
    EXPECT_NEAR(*audio->duration_ms, 2000 * kFrameMs, 2000 * kFrameMs / 100) << damaged;
  }
}

TEST(MpegProperties, HeadersThatAreNoFramesGiveNoFields) {
  const Bytes xing_frame = frame(kStereoHeader, bytes_of(repeated(32, 0), xing("Xing", 100, 50000, {{576, 1000}})));
  const std::pair<const char*, Bytes> cases[] = {
      {"a sync followed by noise", bytes_of(kStereoHeader, repeated(1000, 0x55))},
      {"a bad bitrate index", bytes_of(Bytes{0xFF, 0xFB, 0xF0, 0x00}, repeated(500, 0))},
      {"a Xing frame cut in its header", Bytes(xing_frame.begin(), xing_frame.begin() + 50)},
  };
  for (const auto& [name, bytes] : cases) {
    SpanSource source(bytes);
    auto audio = read_audio_properties(source, ContainerKind::mpeg);
    ASSERT_TRUE(audio.ok()) << name;
    EXPECT_FALSE(audio->duration_ms) << name;
    EXPECT_FALSE(audio->bitrate) << name;
  }
}

// ADTS: 200-byte frames of 1024 samples at 44.1 kHz, stereo.
Bytes adts_frames(size_t count) {
  const Bytes header = {0xFF, 0xF1, 0x50, 0x80, 200 >> 3, ((200 & 7) << 5) | 0x1F, 0xFC};
  Bytes out;
  for (size_t i = 0; i < count; ++i) {
    Bytes one = bytes_of(header, repeated(200 - header.size(), 0));
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

TEST(AdtsProperties, ShortStreamsAreMeasuredLongOnesEstimated) {
  const double frame_ms = 1024 * 1000.0 / 44100;
  for (size_t count : {20, 1000}) {
    Bytes file = adts_frames(count);
    SpanSource span(file);
    test::CountingSource source(span);
    auto audio = read_audio_properties(source, ContainerKind::aac);
    ASSERT_TRUE(audio.ok());
    EXPECT_EQ(audio->codec, "AAC");
    EXPECT_EQ(audio->sample_rate, 44100u);
    EXPECT_EQ(audio->channels, 2u);
    ASSERT_TRUE(audio->duration_ms);
    EXPECT_EQ(audio->duration_exact, count == 20);
    EXPECT_NEAR(*audio->duration_ms, count * frame_ms, count * frame_ms / 100);
    EXPECT_NEAR(double(audio->bitrate.value_or(0)), 200 * 8 / (frame_ms / 1000), 100);
    EXPECT_LE(source.bytes_read(), 40u * 1024);
  }
}

TEST(AdtsProperties, AnExactDurationCountsEveryFrame) {
  Bytes file = adts_frames(1000);
  SpanSource source(file);
  auto audio = read_audio_properties(source, ContainerKind::aac, DurationScan::exact);
  ASSERT_TRUE(audio.ok() && audio->duration_ms);
  EXPECT_TRUE(audio->duration_exact);
  EXPECT_DOUBLE_EQ(*audio->duration_ms, 1000 * 1024 * 1000.0 / 44100);
}

Bytes fixture(const char* name) { return test::read_file(std::string(SONITAG_FIXTURES) + "/properties/" + name); }

// The last Ogg page is looked for in the last 64 KiB only: beyond it the duration is absent,
// within it found, and either way no more than the window and the headers are read.
TEST(OggProperties, TheLastPageIsLookedForInABoundedWindow) {
  const Bytes opus = fixture("opusenc.opus");
  ASSERT_FALSE(opus.empty());
  for (size_t trailing : {size_t{4000}, size_t{70000}}) {
    Bytes file = bytes_of(opus, repeated(trailing, 0));
    SpanSource span(file);
    test::CountingSource source(span);
    auto audio = read_audio_properties(source, ContainerKind::opus);
    ASSERT_TRUE(audio.ok());
    EXPECT_EQ(audio->sample_rate, 48000u);
    EXPECT_EQ(audio->duration_ms.has_value(), trailing < 64 * 1024) << trailing;
    EXPECT_LE(source.bytes_read(), opus.size() + 8 * 1024 + 64 * 1024);
  }
}

// One page holding one whole packet (shorter than 255 bytes).
Bytes ogg_page_of(const Bytes& packet, uint32_t sequence, uint8_t flags) {
  ogg::PageHeader header;
  header.flags = flags;
  header.serial = 7;
  header.sequence = sequence;
  header.lacing = {static_cast<uint8_t>(packet.size())};
  return ogg::build_page(header, packet);
}

// A Speex header cut after its rate: the fields that follow are absent, never read from the
// bytes of the fields before them.
TEST(OggProperties, ACutSpeexHeaderGivesNoChannels) {
  Bytes header = bytes_of("Speex   ", repeated(20, '1'), le32(1), le32(80), le32(16000), le32(1), repeated(2, 0));
  Bytes comments = bytes_of(le32(0), le32(0));
  Bytes file = bytes_of(ogg_page_of(header, 0, ogg::kFirstPageOfStream), ogg_page_of(comments, 1, 0));
  SpanSource source(file);
  auto audio = read_audio_properties(source, ContainerKind::speex);
  ASSERT_TRUE(audio.ok());
  EXPECT_EQ(audio->codec, "Speex");
  EXPECT_FALSE(audio->channels.has_value());
  EXPECT_FALSE(audio->sample_rate.has_value());
}

// A size field set far beyond the file: no large allocation, no long walk. The MP4 falls back on
// the bitrate its "esds" declares, the WAV measures the data that is there and calls it an
// estimate, and the FLAC, whose STREAMINFO now runs past the file, has no fields at all.
TEST(DamagedProperties, ASizeBeyondTheFileCostsNothing) {
  struct Case {
    const char* file;
    const char* field;    // the name before the size or count that is changed
    size_t offset_after;  // from the name to the number
    bool keeps_fields;
  };
  const Case cases[] = {{"ffmpeg_aac.m4a", "stsz", 8, true}, {"sox_16.wav", "data", 0, true}, {"flac.flac", "fLaC", 1, false}};
  for (const Case& c : cases) {
    Bytes bytes = fixture(c.file);
    auto whole = properties_of(bytes);
    ASSERT_TRUE(whole.ok() && whole->bitrate) << c.file;
    auto at = std::search(bytes.begin(), bytes.end(), c.field, c.field + 4);
    ASSERT_NE(at, bytes.end()) << c.file;
    size_t offset = size_t(at - bytes.begin()) + 4 + c.offset_after;
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = 0xFF;
    size_t before = test::bytes_held();
    test::reset_peak();
    auto audio = properties_of(bytes);
    EXPECT_LE(test::peak_bytes_held() - before, 2 * bytes.size() + 256 * 1024) << c.file;
    ASSERT_TRUE(audio.ok()) << c.file;
    EXPECT_EQ(audio->sample_rate.has_value(), c.keeps_fields) << c.file;
    EXPECT_EQ(audio->bitrate.has_value(), c.keeps_fields) << c.file;
    if (!c.keeps_fields) continue;
    EXPECT_NEAR(double(*audio->bitrate), double(*whole->bitrate), *whole->bitrate / 50.0) << c.file;
    EXPECT_EQ(audio->duration_ms, whole->duration_ms) << c.file;
    EXPECT_EQ(audio->duration_exact, std::string(c.field) != "data") << c.file;
  }
}

// The stream headers of the formats no fixture has: Monkey's Audio before its descriptor
// (version 3.97), and Musepack SV7 with a gapless last frame.
TEST(StreamHeaderProperties, OlderLayouts) {
  // "MAC ", version, compression, flags (24-bit), channels, rate, WAV header and tail sizes, frames,
  // blocks of the last frame.
  Bytes monkeys = bytes_of("MAC ", bytes_of(le16(3970), le16(2000), le16(0x0008), le16(2)), le32(48000), le32(44), le32(0),
                           le32(3), le32(1000), repeated(200, 0));
  auto ape = properties_of(monkeys);
  ASSERT_TRUE(ape.ok());
  EXPECT_EQ(ape->bits_per_sample, 24u);
  EXPECT_EQ(ape->channels, 2u);
  ASSERT_TRUE(ape->duration_ms);
  EXPECT_NEAR(*ape->duration_ms, (2 * 73728 * 4 + 1000) * 1000.0 / 48000, 0.001);

  // "MP+", version 7, frames, the rate (48 kHz) in bits 16-17, replay gain, gapless flag and the
  // last frame's 500 samples.
  Bytes sv7 = bytes_of("MP+", {0x17}, le32(40), le32(1u << 16), repeated(8, 0), le32(1u << 31 | 500u << 20), repeated(300, 0));
  auto mpc = properties_of(sv7);
  ASSERT_TRUE(mpc.ok());
  EXPECT_EQ(mpc->codec, "Musepack SV7");
  EXPECT_EQ(mpc->sample_rate, 48000u);
  ASSERT_TRUE(mpc->duration_ms);
  EXPECT_NEAR(*mpc->duration_ms, (39 * 1152 + 500) * 1000.0 / 48000, 0.001);
}

// The codings of WAV and AIFF-C: PCM is measured by its data, others by "fact"; only PCM has a
// sample size and is lossless; a data chunk cut off by the end of the file makes an estimate.
TEST(ChunkProperties, TheCodingDecidesWhatIsMeasured) {
  // 8 kHz mono: format, channels, rate, byte rate, block align, bits.
  auto fmt = [](uint16_t format, uint32_t byte_rate, uint16_t align, uint16_t bits, const Bytes& extension = {}) {
    return test::le_chunk("fmt ", bytes_of(le16(format), le16(1), le32(8000), le32(byte_rate), le16(align), le16(bits), extension));
  };
  const Bytes float_guid = bytes_of(le16(22), le16(32), le32(4), le16(3), repeated(14, 0));
  // COMM of AIFF-C: channels, frames, bits, 8000 as an 80-bit float, compression type and name.
  const Bytes comm_fl32 = test::be_chunk("COMM", bytes_of({0, 1, 0, 0, 0x1F, 0x40, 0, 32, 0x40, 0x0B, 0xFA}, repeated(7, 0), "fl32", {0, 0}));
  struct Case {
    const char* name;
    Bytes file;
    const char* codec;
    double duration_ms;
    std::optional<uint32_t> bits;
    bool exact;
  };
  const Case cases[] = {
      {"PCM", test::wav({fmt(1, 16000, 2, 16), test::data_chunk(1600)}), "PCM", 100, 16, true},
      {"IMA ADPCM with fact", test::wav({fmt(0x11, 4055, 256, 4), test::le_chunk("fact", le32(4000)), test::data_chunk(1000)}),
       "IMA ADPCM", 500, std::nullopt, true},
      {"float in WAVE_FORMAT_EXTENSIBLE", test::wav({fmt(0xFFFE, 32000, 4, 32, float_guid), test::data_chunk(3200)}), "IEEE float",
       100, 32, true},
      {"PCM cut short", test::wav({fmt(1, 16000, 2, 16), test::chunk("data", repeated(800, 0), false, 16000)}), "PCM", 50, 16, false},
      {"AIFF-C float", test::container("FORM", "AIFC", {comm_fl32, test::ssnd_chunk(32000)}, true), "IEEE float", 1000, 32, true},
  };
  for (const Case& c : cases) {
    auto audio = properties_of(c.file);
    ASSERT_TRUE(audio.ok()) << c.name;
    EXPECT_EQ(audio->codec, c.codec) << c.name;
    EXPECT_EQ(audio->sample_rate, 8000u) << c.name;
    EXPECT_EQ(audio->channels, 1u) << c.name;
    EXPECT_EQ(audio->bits_per_sample, c.bits) << c.name;
    EXPECT_EQ(audio->lossless, c.bits.has_value()) << c.name;
    ASSERT_TRUE(audio->duration_ms) << c.name;
    EXPECT_NEAR(*audio->duration_ms, c.duration_ms, 0.001) << c.name;
    EXPECT_EQ(audio->duration_exact, c.exact) << c.name;
  }
}

std::vector<std::string> property_fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(SONITAG_FIXTURES) + "/properties"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A source whose every read fails, as a disk that gives up would.
class FailingSource final : public ByteSource {
 public:
  explicit FailingSource(uint64_t size) : size_(size) {}
  uint64_t size() const override { return size_; }
  Result<Bytes> read_at(uint64_t, size_t) override { return fail(LibError::io(IoError::from_errno(EIO))); }

 private:
  uint64_t size_;
};

// Every fixture cut short and with the bytes of its first and last 600 changed: fields go missing, but the read never fails,
// never holds much more than the file, and a failed read is the one error.
TEST(DamagedProperties, CutAndChangedFixturesOnlyLoseFields) {
  for (const std::string& name : property_fixtures()) {
    const Bytes whole = fixture(name.c_str());
    SpanSource whole_source(whole);
    auto kind = identify(whole_source);
    ASSERT_TRUE(kind.ok() && kind->has_value()) << name;
    FailingSource failing(whole.size());
    EXPECT_FALSE(read_audio_properties(failing, **kind).ok()) << name;

    auto check = [&](const Bytes& bytes, const std::string& what) {
      SpanSource source(bytes);
      size_t before = test::bytes_held();
      test::reset_peak();
      auto audio = read_audio_properties(source, **kind);
      EXPECT_TRUE(audio.ok()) << name << " " << what;
      EXPECT_LE(test::peak_bytes_held() - before, 2 * whole.size() + 256 * 1024) << name << " " << what;
    };
    for (size_t length = 0; length < whole.size(); length += 1 + length / 64) {
      check(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)), "cut at " + std::to_string(length));
    }
    // The headers are at the start and, in MP4 files with their movie last and in the last Ogg
    // page, at the end.
    constexpr size_t kEnds = 600;
    for (size_t offset = 0; offset < whole.size(); ++offset) {
      if (offset == kEnds && whole.size() > 2 * kEnds) offset = whole.size() - kEnds;
      for (uint8_t value : {0x00, 0x7F, 0xFF}) {
        Bytes changed = whole;
        changed[offset] = value;
        check(changed, "byte " + std::to_string(offset) + " = " + std::to_string(value));
      }
    }
  }
}

}  // namespace
}  // namespace sonitag
