// True Audio: the stream header gives the layout of the samples and their count; the bitrate is
// that of the stream between the tags, header and seek table included.
#include "containers/true_audio/true_audio_file.h"

#include "containers/property_support.h"

namespace sonitag::true_audio {

Result<AudioProperties> read_properties(ByteSource& source, ape::StreamRegion region, DurationScan) {
  AudioProperties audio;
  audio.codec = "TTA";
  audio.lossless = true;
  SONITAG_ASSIGN(Bytes head, source.read_at(region.start, kHeaderSize));
  std::optional<StreamHeader> header = parse_header(head);
  if (!header || header->channels == 0 || header->sample_rate == 0) return audio;
  audio.channels = header->channels;
  audio.sample_rate = header->sample_rate;
  if (header->bits_per_sample) audio.bits_per_sample = header->bits_per_sample;
  set_duration(audio, header->samples, header->sample_rate);
  audio.bitrate = average_bitrate(region.size(), audio.duration_ms);
  return audio;
}

}  // namespace sonitag::true_audio
