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
  // "WMA Voice"; the other codings of WAV, AIFF-C and MP4 by
  // their names ("IEEE float", "A-law", "mu-law", "IMA ADPCM", "AC-3", ...); empty when the headers
  // do not say.
  std::string codec;
  std::optional<double> duration_ms;       // of the decoded audio, encoder delay and padding removed
  std::optional<uint32_t> bitrate;         // average bits per second of the audio stream
  std::optional<uint32_t> sample_rate;     // Hz
  std::optional<uint32_t> channels;
  std::optional<uint32_t> bits_per_sample; // where the format has one (PCM, FLAC, ALAC, WavPack, APE, TTA,
                                           // WMA Lossless)
  bool lossless = false;
  bool duration_exact = true;              // false where the duration is an estimate
  bool operator==(const AudioProperties&) const = default;
};

}  // namespace sonitag
