// Reading the tags of an operation's audio input.
#pragma once

#include <optional>
#include <string>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/io_error.h"
#include "containers/read_tag_set.h"
#include "util/failure.h"

namespace sonitag {

// Why reading the audio failed: the step, and the library's error (none when no container kind
// is recognised); an I/O error seen on the way is kept for the callers that report it.
struct ReadAudioFailure {
  enum class Step { identify, read } step;
  std::optional<LibError> error;
  std::string message() const;
  // The system's error seen on the way, if any.
  const IoError* io() const { return error && error->io_error() ? &*error->io_error() : nullptr; }
  // The operation's failure: the step's message and the reason, with the system's refusal of
  // `path` where there was one.
  OpFailure failure(const std::string& path = {}) const;
};

// Identifies the container kind and reads every tag of the source, and what else `request` asks for.
Expected<AudioTagSet, ReadAudioFailure> read_audio(ByteSource& source, const ReadRequest& request = {});

// The first tag of the set whose format is the container kind's primary tag format.
GenericTag* primary_tag(AudioTagSet& set);

}  // namespace sonitag
