/*
 * Identifies the container first, then has its tags read, and turns a failure of either step into
 * one that keeps the step and the library's error, from which the operation's message and reason
 * are made.
 */
#include "util/audio_input.h"

#include "containers/identify.h"
#include "containers/read_tag_set.h"
#include "containers/container_table.h"

namespace sonitag {

std::string ReadAudioFailure::message() const {
  return step == Step::identify ? "Failed to guess file type" : "Failed to read audio file";
}

OpFailure ReadAudioFailure::failure(const std::string& path) const {
  OpFailure failure(message(), error ? reason_of(*error) : FailureReason::UNKNOWN_FORMAT);
  if (io()) failure.refused_by(*io(), path);
  return failure;
}

Expected<AudioTagSet, ReadAudioFailure> read_audio(ByteSource& source, const ReadRequest& request) {
  auto kind = identify(source);
  if (!kind.ok()) return fail(ReadAudioFailure{ReadAudioFailure::Step::identify, kind.error()});
  // Identification worked but recognised no container: with no error to classify, this reports
  // "Failed to read audio file" with the reason UNKNOWN_FORMAT.
  if (!kind.value()) return fail(ReadAudioFailure{ReadAudioFailure::Step::read, std::nullopt});
  auto set = read_tag_set(source, **kind, request);
  if (!set.ok()) return fail(ReadAudioFailure{ReadAudioFailure::Step::read, set.error()});
  return std::move(set).value();
}

GenericTag* primary_tag(AudioTagSet& set) { return set.find(primary_tag_format(set.kind)); }

}  // namespace sonitag
