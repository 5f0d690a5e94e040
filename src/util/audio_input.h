// Reading the tags of an operation's audio input.
#pragma once

#include <optional>
#include <string>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/io_error.h"
#include "containers/read_tag_set.h"

namespace sonitag {

// Why reading the audio failed; an I/O error seen on the way is kept for the callers that report it.
struct ReadAudioFailure {
  enum class Step { identify, read } step;
  std::optional<IoError> io;
  std::string message() const;
};

// Identifies the container kind and reads every tag of the source, and what else `request` asks for.
Expected<AudioTagSet, ReadAudioFailure> read_audio(ByteSource& source, const ReadRequest& request = {});

// The first tag of the set whose format is the container kind's primary tag format.
GenericTag* primary_tag(AudioTagSet& set);

}  // namespace sonitag
