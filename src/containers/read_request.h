// What a read of a file asks for, and what it gives: the tags, each as stored too when asked, and
// the audio properties. One pass over the file serves both, so that what the tags' walk found (the
// MP4 "moov" atom, the Ogg header pages, the bounds of a stream between its tags) is not looked
// for again.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/audio_properties.h"
#include "containers/generic_tag.h"
#include "containers/read_warning.h"
#include "containers/stored_tag.h"

namespace sonitag {

// Where the duration comes from when the headers give no exact length (an MPEG stream without a
// Xing or VBRI header, ADTS, a chained Ogg stream, FLAC without a sample count): an estimate from
// the headers, or a scan of the whole stream.
enum class DurationScan : uint8_t { headers, exact };

struct ReadRequest {
  ReadRequest(TagReading reading = {}) : reading(reading) {}  // NOLINT: a reading alone is a request
  ReadRequest(StoredView view) : reading(view) {}             // NOLINT: and so is a view
  bool tags = true;
  TagReading reading;
  bool properties = false;
  DurationScan duration = DurationScan::headers;
};

struct FileRead {
  std::vector<GenericTag> tags;  // in file order, when asked
  AudioProperties audio;         // when asked
  ReadWarnings warnings;         // what the container's own structure made the read step over
};

// A read that gives the audio properties alone, as a request without tags asks.
inline Result<FileRead> properties_alone(Result<AudioProperties> audio) {
  if (!audio.ok()) return fail(std::move(audio).error());
  FileRead read;
  read.audio = std::move(audio).value();
  return read;
}

}  // namespace sonitag
