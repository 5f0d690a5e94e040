// Identification, then the audio properties of the kind found. A span never fails to read, so the
// properties are always a value; what they hold must be a length and rates that can be.
#include <cmath>

#include "containers/byte_source.h"
#include "containers/container_table.h"
#include "containers/identify.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sonitag::SpanSource source(sonitag::ByteView(data, size));
  auto kind = sonitag::identify(source);
  if (!kind.ok() || !*kind) return 0;
  // From the headers, and with the scans of an exact duration.
  for (sonitag::DurationScan duration : {sonitag::DurationScan::headers, sonitag::DurationScan::exact}) {
    auto audio = sonitag::read_audio_properties(source, **kind, duration);
    sonitag::fuzz::require(audio.ok(), "the properties of bytes in memory are always read");
    if (audio->duration_ms)
      sonitag::fuzz::require(std::isfinite(*audio->duration_ms) && *audio->duration_ms >= 0, "a duration is finite and not negative");
    if (audio->sample_rate) sonitag::fuzz::require(*audio->sample_rate > 0, "a sample rate is not zero");
    if (audio->channels) sonitag::fuzz::require(*audio->channels > 0, "a channel count is not zero");
  }
  return 0;
}
