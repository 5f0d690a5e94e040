// writeTags, clearTags and the cover writers: the tags are changed in memory, saved in memory,
// and a file is changed once, at the end.
#include "util/apply_tags.h"
#include "util/audio_input.h"
#include "util/file_commit.h"
#include "util/operations.h"
#include "util/save_audio.h"

namespace sonitag {

namespace {

const std::string kOpenPrefix = "Failed to open file: ";
const std::string kWritePrefix = "Failed to write audio to buffer: ";
const std::string kClearPrefix = "Failed to write audio file: ";
const std::string kCoverPrefix = "Failed to write cover image to buffer: ";
const std::string kReadFilePrefix = "Failed to read file: ";
const std::string kWriteFilePrefix = "Failed to write file: ";

// What an operation does to the tags it read; fails with the operation's message.
using TagChange = OpResult<void> (*)(AudioTagSet& set, const ApiAudioTags* record);

OpResult<void> merge_record(AudioTagSet& set, const ApiAudioTags* record) {
  GenericTag* primary = primary_tag(set);
  if (!primary) {
    set.add(GenericTag(primary_tag_format(set.kind)));
    primary = primary_tag(set);
  }
  if (!primary) return fail(std::string("Failed to get primary tag after been added"));
  apply_tags(*record, *primary);
  return {};
}

OpResult<void> empty_primary(AudioTagSet& set, const ApiAudioTags*) {
  set.add(GenericTag(primary_tag_format(set.kind)));
  return {};
}

struct SaveKind {
  TagChange change;
  const std::string& save_prefix;
};
const SaveKind kWrite{merge_record, kWritePrefix};
const SaveKind kClear{empty_primary, kClearPrefix};

// Reads the tags of `audio`, changes them and saves every tag into a copy of the bytes.
OpResult<Bytes> saved_bytes(const Bytes& audio, const SaveKind& kind, const ApiAudioTags* record) {
  SpanSource source(audio);
  auto set = read_audio(source);
  if (!set.ok()) return fail(set.error().message());
  SONITAG_TRY(kind.change(*set, record));
  auto saved = save_audio(*set, audio);
  if (!saved.ok()) return fail(kind.save_prefix + saved.error().text());
  return std::move(saved).value();
}

// Opens the path twice (a source to read, a destination to write) and changes the file once.
OpResult<void> save_file(const std::string& path, const SaveKind& kind, const ApiAudioTags* record) {
  auto source = open_for_reading(path);
  if (!source.ok()) return fail(kOpenPrefix + source.error().text());
  auto destination = open_for_saving(path);
  if (!destination.ok()) return fail(kOpenPrefix + destination.error().text());
  auto audio = read_whole_file(source->fd());
  if (!audio.ok()) return fail(std::string("Failed to guess file type"));
  SONITAG_ASSIGN(Bytes saved, saved_bytes(*audio, kind, record));
  auto committed = commit_file(destination->fd(), *audio, saved);
  if (!committed.ok()) return fail(kind.save_prefix + committed.error().text());
  return {};
}

ApiAudioTags cover_record(Bytes image) {
  ApiAudioTags record;
  record.image = ApiImage{std::move(image), std::nullopt, std::nullopt};
  return record;
}

}  // namespace

OpResult<void> write_tags(const std::string& path, const ApiAudioTags& tags) { return save_file(path, kWrite, &tags); }

OpResult<Bytes> write_tags_to_buffer(Bytes audio, const ApiAudioTags& tags) { return saved_bytes(audio, kWrite, &tags); }

OpResult<void> clear_tags(const std::string& path) { return save_file(path, kClear, nullptr); }

OpResult<Bytes> clear_tags_to_buffer(Bytes audio) { return saved_bytes(audio, kClear, nullptr); }

OpResult<Bytes> write_cover_image_to_buffer(Bytes audio, Bytes image) {
  ApiAudioTags record = cover_record(std::move(image));
  auto saved = saved_bytes(audio, kWrite, &record);
  if (!saved.ok()) return fail(kCoverPrefix + saved.error());
  return std::move(saved).value();
}

// Unlike writeTags, the file is read whole first and opened for writing only once the new bytes
// exist; the change itself goes through the same commit.
OpResult<void> write_cover_image_to_file(const std::string& path, Bytes image) {
  auto source = open_for_reading(path);
  if (!source.ok()) return fail(kReadFilePrefix + source.error().text());
  auto audio = read_whole_file(source->fd());
  if (!audio.ok()) return fail(kReadFilePrefix + audio.error().text());
  ApiAudioTags record = cover_record(std::move(image));
  auto saved = saved_bytes(*audio, kWrite, &record);
  if (!saved.ok()) return fail(kCoverPrefix + saved.error());
  auto destination = open_or_create(path);
  if (!destination.ok()) return fail(kWriteFilePrefix + destination.error().text());
  auto committed = commit_file(destination->fd(), *audio, *saved);
  if (!committed.ok()) return fail(kWriteFilePrefix + committed.error().text());
  return {};
}

}  // namespace sonitag
