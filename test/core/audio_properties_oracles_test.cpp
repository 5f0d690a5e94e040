// The audio properties of files made by each encoder (test/fixtures/make_properties.sh), against
// what ffprobe and mutagen, run here, make of the same files: rates and channels equal, the
// duration within one codec frame (1% where ours is an estimate), the bitrate within 2% of the
// oracle that measures the same thing, and the sample size where the format has one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <regex>
#include <string>

#include "containers/identify.h"
#include "containers/container_table.h"
#include "counting_source.h"
#include "test_support.h"

namespace sonitag {
namespace {

// Which oracle's figure a value of ours is compared with.
// ffprobe_packets: for a duration, the number of ffprobe's audio packets times the frame's samples
// (where no oracle counts the frames of an MP3 without a length header); for a bitrate, the bytes
// from the first of them to the end of the file, over the duration compared with (the Ogg stream
// after its header pages).
enum class Oracle { ffprobe_stream, ffprobe_format, ffprobe_packets, mutagen };

struct Fixture {
  const char* file;
  const char* codec;
  bool lossless;
  bool exact;
  uint32_t frame_samples;  // the codec's frame: the tolerance of the duration
  Oracle duration_from;
  Oracle bitrate_from;
};

// Durations: mutagen removes the encoder delay and padding that LAME records, and the pre-skip of
// Opus, as we do; ffprobe keeps them (its start time), but it follows the MP4 edit list, which
// mutagen does not. Bitrates: mutagen's is the audio stream's, ffprobe's format one counts the
// whole file; where the stream's own headers say it (MP4 "esds", CBR MP3, Vorbis' nominal rate,
// PCM), both oracles give the header's figure.
constexpr Fixture kFixtures[] = {
    {"lame_cbr.mp3", "MP3", false, true, 1152, Oracle::mutagen, Oracle::mutagen},
    {"lame_vbr.mp3", "MP3", false, true, 1152, Oracle::mutagen, Oracle::ffprobe_format},
    {"lame_vbr_no_xing.mp3", "MP3", false, true, 1152, Oracle::ffprobe_format, Oracle::ffprobe_format},
    {"lame_vbr_no_xing_5s.mp3", "MP3", false, false, 1152, Oracle::ffprobe_packets, Oracle::ffprobe_packets},
    {"lame_mpeg2.mp3", "MP3", false, true, 576, Oracle::mutagen, Oracle::mutagen},
    {"ffmpeg_aac.aac", "AAC", false, true, 1024, Oracle::mutagen, Oracle::ffprobe_format},
    {"ffmpeg_aac_8s.aac", "AAC", false, false, 1024, Oracle::ffprobe_packets, Oracle::ffprobe_packets},
    {"ffmpeg_aac.m4a", "AAC", false, true, 1024, Oracle::ffprobe_stream, Oracle::ffprobe_stream},
    {"ffmpeg_aac.mov", "AAC", false, true, 1024, Oracle::ffprobe_stream, Oracle::ffprobe_stream},
    {"ffmpeg_alac.m4a", "ALAC", true, true, 4096, Oracle::ffprobe_stream, Oracle::ffprobe_stream},
    {"flac.flac", "FLAC", true, true, 1, Oracle::mutagen, Oracle::mutagen},
    {"oggenc.ogg", "Vorbis", false, true, 1, Oracle::mutagen, Oracle::mutagen},
    {"opusenc.opus", "Opus", false, true, 1, Oracle::mutagen, Oracle::ffprobe_packets},
    {"opusenc_44k.opus", "Opus", false, true, 1, Oracle::mutagen, Oracle::ffprobe_packets},
    {"speexenc.spx", "Speex", false, true, 1, Oracle::mutagen, Oracle::ffprobe_packets},
    {"sox_16.wav", "PCM", true, true, 1, Oracle::mutagen, Oracle::mutagen},
    {"sox_24.wav", "PCM", true, true, 1, Oracle::mutagen, Oracle::mutagen},
    {"sox.aiff", "PCM", true, true, 1, Oracle::mutagen, Oracle::mutagen},
    {"sox.aifc", "PCM", true, true, 1, Oracle::mutagen, Oracle::mutagen},
    {"wavpack.wv", "WavPack", true, true, 1, Oracle::mutagen, Oracle::ffprobe_format},
    {"wavpack_lossy.wv", "WavPack", false, true, 1, Oracle::mutagen, Oracle::ffprobe_format},
    {"mpcenc.mpc", "Musepack SV8", false, true, 1152, Oracle::mutagen, Oracle::mutagen},
    {"built.ape", "Monkey's Audio", true, true, 1, Oracle::mutagen, Oracle::ffprobe_format},
    {"ffmpeg.tta", "TTA", true, true, 1, Oracle::mutagen, Oracle::ffprobe_format},
    {"ffmpeg_24.tta", "TTA", true, true, 1, Oracle::mutagen, Oracle::ffprobe_format},
    {"ffmpeg.wma", "WMA 2", false, true, 1, Oracle::mutagen, Oracle::mutagen},
    {"ffmpeg_v1.wma", "WMA 1", false, true, 1, Oracle::mutagen, Oracle::ffprobe_stream},
};

std::string fixture_path(const char* file) { return std::string(SONITAG_FIXTURES) + "/properties/" + file; }

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  if (status != 0) ADD_FAILURE() << command << " exited with " << status;
  return out;
}

// A number of ffprobe's JSON, quoted or not, in the first place it appears after `from`.
double json_number(const std::string& json, size_t from, const std::string& key) {
  std::smatch match;
  std::regex pattern("\"" + key + "\": \"?([0-9.]+)");
  std::string rest = json.substr(from);
  if (!std::regex_search(rest, match, pattern)) return 0;
  return std::stod(match[1].str());
}

struct OracleValues {
  double sample_rate = 0, channels = 0, bits = 0;
  double stream_duration = 0, stream_bitrate = 0, format_duration = 0, format_bitrate = 0;
  double packet_count = 0, first_packet_at = 0;
  double mutagen_length = 0, mutagen_rate = 0, mutagen_channels = 0, mutagen_bitrate = 0;
};

OracleValues ask_oracles(const std::string& path) {
  OracleValues v;
  std::string json = run("ffprobe -v error -select_streams a:0 -show_streams -show_format -of json '" + path + "'");
  size_t stream = json.find("\"streams\"");
  size_t format = json.find("\"format\"");
  EXPECT_NE(stream, std::string::npos) << path;
  EXPECT_NE(format, std::string::npos) << path;
  if (stream == std::string::npos || format == std::string::npos) return v;
  std::string streams = json.substr(stream, format - stream);
  v.sample_rate = json_number(streams, 0, "sample_rate");
  v.channels = json_number(streams, 0, "channels");
  v.bits = std::max(json_number(streams, 0, "bits_per_raw_sample"), json_number(streams, 0, "bits_per_sample"));
  v.stream_duration = json_number(streams, 0, "duration");
  v.stream_bitrate = json_number(streams, 0, "bit_rate");
  v.format_duration = json_number(json, format, "duration");
  v.format_bitrate = json_number(json, format, "bit_rate");

  std::string info = run(
      "/usr/bin/python3 -c 'import mutagen, sys; i = mutagen.File(sys.argv[1]).info; "
      "print(i.length, getattr(i, \"sample_rate\", 0), getattr(i, \"channels\", 0), getattr(i, \"bitrate\", 0))' '" +
      path + "'");
  std::istringstream fields(info);
  fields >> v.mutagen_length >> v.mutagen_rate >> v.mutagen_channels >> v.mutagen_bitrate;
  EXPECT_TRUE(fields) << "mutagen said: " << info;

  std::istringstream packets(run("ffprobe -v error -select_streams a:0 -show_entries packet=pos -of csv=p=0 '" + path + "'"));
  for (std::string line; std::getline(packets, line);) {
    if (v.packet_count++ == 0) v.first_packet_at = std::atof(line.c_str());
  }
  return v;
}

double duration_of(const OracleValues& v, const Fixture& f) {
  switch (f.duration_from) {
    case Oracle::ffprobe_stream: return v.stream_duration * 1000;
    case Oracle::ffprobe_format: return v.format_duration * 1000;
    case Oracle::ffprobe_packets: return v.sample_rate ? v.packet_count * f.frame_samples * 1000 / v.sample_rate : 0;
    case Oracle::mutagen: return v.mutagen_length * 1000;
  }
  return 0;
}

double bitrate_of(const OracleValues& v, const Fixture& f, uint64_t file_size) {
  switch (f.bitrate_from) {
    case Oracle::ffprobe_stream: return v.stream_bitrate;
    case Oracle::ffprobe_format: return v.format_bitrate;
    case Oracle::ffprobe_packets: {
      double ms = duration_of(v, f);
      return ms > 0 ? (static_cast<double>(file_size) - v.first_packet_at) * 8 * 1000 / ms : 0;
    }
    case Oracle::mutagen: return v.mutagen_bitrate;
  }
  return 0;
}

class PropertiesAgainstOracles : public ::testing::TestWithParam<Fixture> {};

TEST_P(PropertiesAgainstOracles, AgreeWithFfprobeAndMutagen) {
  const Fixture& f = GetParam();
  const std::string path = fixture_path(f.file);
  Bytes bytes = test::read_file(path);
  ASSERT_FALSE(bytes.empty()) << path;
  SpanSource span(bytes);
  test::CountingSource source(span);
  auto kind = identify(source);
  ASSERT_TRUE(kind.ok() && kind->has_value()) << path;
  auto audio = read_audio_properties(source, **kind);
  ASSERT_TRUE(audio.ok());
  std::cout << std::left << std::setw(22) << f.file << " size " << std::setw(6) << bytes.size() << " read "
            << source.bytes_read() << "\n";

  const OracleValues oracle = ask_oracles(path);
  EXPECT_EQ(audio->codec, f.codec);
  EXPECT_EQ(audio->lossless, f.lossless);
  EXPECT_EQ(audio->duration_exact, f.exact);
  ASSERT_TRUE(audio->sample_rate && audio->channels && audio->duration_ms && audio->bitrate)
      << "rate, channels, duration and bitrate all found";
  EXPECT_EQ(*audio->sample_rate, oracle.sample_rate);
  EXPECT_EQ(*audio->channels, oracle.channels);
  if (oracle.mutagen_rate) {
    EXPECT_EQ(*audio->sample_rate, oracle.mutagen_rate);
  }
  // mutagen gives no channel count of a True Audio file.
  if (oracle.mutagen_channels) {
    EXPECT_EQ(*audio->channels, oracle.mutagen_channels);
  }

  double frame_ms = 1000.0 * f.frame_samples / *audio->sample_rate;
  double expected_ms = duration_of(oracle, f);
  EXPECT_NEAR(*audio->duration_ms, expected_ms, f.exact ? frame_ms : expected_ms / 100) << "ms";
  double expected_bitrate = bitrate_of(oracle, f, bytes.size());
  EXPECT_NEAR(*audio->bitrate, expected_bitrate, expected_bitrate / 50) << "bits per second";

  if (f.lossless) {
    ASSERT_TRUE(audio->bits_per_sample);
    EXPECT_EQ(*audio->bits_per_sample, oracle.bits);
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, PropertiesAgainstOracles, ::testing::ValuesIn(kFixtures), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace sonitag
