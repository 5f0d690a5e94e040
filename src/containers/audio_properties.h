// What a file's stream headers say of its audio: codec, duration, rates and layout. Read from the
// headers alone (frame headers, STREAMINFO, mdhd/stsd, the last Ogg page, fmt/COMM, the stream
// headers of APE, WavPack, Musepack and TTA); the audio is never decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "containers/lib_error.h"

namespace sonitag {

struct AudioProperties {
  // "MP3", "MP2", "MP1", "AAC", "ALAC", "FLAC", "Vorbis", "Opus", "Speex", "PCM", "Monkey's Audio",
  // "WavPack", "Musepack SV7", "Musepack SV8", "TTA", "WMA 1", "WMA 2", "WMA Pro", "WMA Lossless",
  // "WMA Voice"; the other codings of WAV, AIFF-C and MP4 by their names ("IEEE float", "A-law",
  // "mu-law", "IMA ADPCM", "Microsoft ADPCM", "AC-3", ...); empty when the headers do not say.
  std::string codec;
  std::optional<double> duration_ms;       // of the decoded audio, encoder delay and padding removed
  std::optional<uint32_t> bitrate;         // average bits per second of the audio stream
  std::optional<uint32_t> sample_rate;     // Hz
  std::optional<uint32_t> channels;
  // Where the format has one: PCM, IEEE float, A-law, mu-law, IMA and Microsoft ADPCM (the coded
  // sample), FLAC, ALAC, WavPack, APE, TTA, WMA Lossless.
  std::optional<uint32_t> bits_per_sample;
  bool lossless = false;
  // False where the duration is an estimate, where the headers claim more audio than the file
  // holds, and where there is no duration (read_file settles that for every kind).
  bool duration_exact = true;
  bool operator==(const AudioProperties&) const = default;
};

}  // namespace sonitag
