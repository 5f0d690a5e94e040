#include "util/audio_input.h"

#include "containers/identify.h"
#include "containers/read_tag_set.h"
#include "containers/container_table.h"

namespace sonitag {

namespace {

std::optional<IoError> io_error_of(const LibError& error) {
  if (error.kind() == LibErrorKind::io_failure) return error.io_error();
  return std::nullopt;
}

}  // namespace

std::string ReadAudioFailure::message() const {
  return step == Step::identify ? "Failed to guess file type" : "Failed to read audio file";
}

Expected<AudioTagSet, ReadAudioFailure> read_audio(ByteSource& source, const ReadRequest& request) {
  auto kind = identify(source);
  if (!kind.ok()) return fail(ReadAudioFailure{ReadAudioFailure::Step::identify, io_error_of(kind.error())});
  if (!kind.value()) return fail(ReadAudioFailure{ReadAudioFailure::Step::read, std::nullopt});
  auto set = read_tag_set(source, **kind, request);
  if (!set.ok()) return fail(ReadAudioFailure{ReadAudioFailure::Step::read, io_error_of(set.error())});
  return std::move(set).value();
}

GenericTag* primary_tag(AudioTagSet& set) { return set.find(primary_tag_format(set.kind)); }

}  // namespace sonitag
