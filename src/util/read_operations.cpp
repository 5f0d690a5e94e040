// readTags, readTagsFromBuffer and the two cover readers.
#include "util/audio_input.h"
#include "util/file_source.h"
#include "util/operations.h"
#include "util/reading_file.h"
#include "util/tags_from_tag.h"

namespace sonitag {

namespace {

// Arrays, not strings: calls still running at process exit build their messages after the exit
// handlers have destroyed the statics that have destructors.
constexpr char kOpenPrefix[] = "Failed to open file: ";
constexpr char kReadFilePrefix[] = "Failed to read file: ";

// The record of the primary tag of a source; every field absent when there is none.
Expected<ApiAudioTags, ReadAudioFailure> record_of(ByteSource& source) {
  auto set = read_audio(source);
  if (!set.ok()) return fail(std::move(set).error());
  GenericTag* primary = primary_tag(*set);
  return primary ? tags_from_tag(std::move(*primary)) : ApiAudioTags{};
}

OpResult<ApiAudioTags> record_or_failure(ByteSource& source, const std::string& path = {}) {
  auto record = record_of(source);
  if (!record.ok()) return fail(record.error().failure(path));
  return std::move(record).value();
}

std::optional<PictureBytes> cover_of(ApiAudioTags record) {
  if (!record.image) return std::nullopt;
  return std::move(record.image->data);
}

}  // namespace

OpResult<ApiAudioTags> read_tags(const std::string& path) {
  auto read = read_settled<ApiAudioTags>(path, [&](const OpenedFile& file) {
    FileSource source(file.file, file.info.size);
    return record_or_failure(source, path);
  });
  if (read.ok()) return std::move(read).value();
  const OpenFailure& refused = read.error();
  // What is not a regular file fails as a directory does, where the first read fails.
  if (refused.not_regular) return fail(OpFailure("Failed to guess file type", FailureReason::sys_EISDIR).refused_by(refused.io, path));
  return fail(OpFailure(kOpenPrefix, refused.io, path));
}

OpResult<ApiAudioTags> read_tags_from_buffer(Bytes audio) {
  SpanSource source(audio);
  return record_or_failure(source);
}

OpResult<std::optional<PictureBytes>> read_cover_image_from_buffer(Bytes audio) {
  SpanSource source(audio);
  SONITAG_ASSIGN(ApiAudioTags record, record_or_failure(source));
  return cover_of(std::move(record));
}

// Reads only the tag regions of the file, like readTags, but reports a failure of the file itself
// the way a whole-file read would: "Failed to read file: " and the system's text.
OpResult<std::optional<PictureBytes>> read_cover_image_from_file(const std::string& path) {
  auto read = read_settled<std::optional<PictureBytes>>(path, [&](const OpenedFile& file) -> OpResult<std::optional<PictureBytes>> {
    FileSource source(file.file, file.info.size);
    auto record = record_of(source);
    if (!record.ok()) {
      const IoError* io = record.error().io();
      if (io && io->os_error() != 0) return fail(OpFailure(kReadFilePrefix, *io, path));
      return fail(record.error().failure(path));
    }
    return cover_of(std::move(record).value());
  });
  if (!read.ok()) return fail(OpFailure(kReadFilePrefix, read.error().io, path));
  return std::move(read).value();
}

}  // namespace sonitag
