// writeTags, clearTags, the cover writers and writeMetadata: the tags are changed in memory and
// saved as an edit of the file; a file is changed once, at the end, while no other save may write
// it.
#include <cerrno>
#include <functional>

#include "util/apply_changes.h"
#include "util/apply_tags.h"
#include "util/audio_input.h"
#include "util/file_commit.h"
#include "util/file_source.h"
#include "util/locked_file.h"
#include "util/metadata_operations.h"
#include "util/operations.h"
#include "util/reading_file.h"
#include "util/save_audio.h"
#include "containers/container_table.h"

namespace sonitag {

namespace {

// Arrays, not strings: calls still running at process exit build their messages after the exit
// handlers have destroyed the statics that have destructors.
constexpr char kOpenPrefix[] = "Failed to open file: ";
constexpr char kWritePrefix[] = "Failed to write audio to buffer: ";
constexpr char kClearPrefix[] = "Failed to write audio file: ";
constexpr char kCoverPrefix[] = "Failed to write cover image to buffer: ";
constexpr char kReadFilePrefix[] = "Failed to read file: ";
constexpr char kWriteFilePrefix[] = "Failed to write file: ";

// A save is begun again on what the path names now when another program changed the file after
// the save read it, this many times at most.
constexpr int kSaveAttempts = 5;

IoError changed_meanwhile(const std::string& path) {
  return IoError::with_message(IoKind::changed_during_save, "the file was changed by another program during the save: " + path);
}

// What an operation does to the tags it read, and how it saves them.
using TagChange = std::function<SaveOptions(AudioTagSet& set)>;

// The primary tag of the set, added when the file has none: every kind carries its primary format
// (the container table checks it).
GenericTag& primary_of(AudioTagSet& set) {
  GenericTag* primary = primary_tag(set);
  if (!primary) {
    set.add(GenericTag(primary_tag_format(set.kind)));
    primary = primary_tag(set);
  }
  return *primary;
}

TagChange merge_record(const ApiAudioTags& record) {
  return [&record](AudioTagSet& set) {
    apply_tags(record, primary_of(set));
    return SaveOptions{};
  };
}

SaveOptions empty_primary(AudioTagSet& set) {
  set.add(GenericTag(primary_tag_format(set.kind)));
  return SaveOptions{};
}

// The version of the file's ID3v2 tag where it can be written (2.2 cannot), else 2.4.
uint8_t id3v2_version_of(const AudioTagSet& set) {
  const GenericTag* id3v2 = set.find(TagFormat::id3v2);
  return id3v2 && id3v2->version() == 3 ? 3 : 4;
}

TagChange make_changes(const MetadataChanges& changes, const WriteOptions& options) {
  return [&changes, &options](AudioTagSet& set) {
    GenericTag* primary = &primary_of(set);
    const uint8_t version = options.id3v2_version ? options.id3v2_version : id3v2_version_of(set);
    for (GenericTag& tag : set.tags) {
      if (&tag == primary || options.other_tags == OtherTags::update) apply_changes(changes, tag);
      else if (options.other_tags == OtherTags::remove) tag = GenericTag(tag.format());
    }
    return SaveOptions{options.padding, version, true};
  };
}

struct SaveKind {
  TagChange change;
  const char* save_prefix;
};

// Why a save failed, and how reading failed when it was the reading.
struct SaveFailure {
  std::optional<ReadAudioFailure> read;
  OpFailure failure;
};

// Reads the tags of `source`, changes them and saves every tag, as an edit of the source.
Expected<Edit, SaveFailure> saved_edit(ByteSource& source, const SaveKind& kind, const std::string& path) {
  auto set = read_audio(source);
  if (!set.ok()) return fail(SaveFailure{set.error(), set.error().failure(path)});
  SaveOptions options = kind.change(*set);
  auto saved = save_audio(*set, source, options);
  if (!saved.ok()) return fail(SaveFailure{std::nullopt, OpFailure(kind.save_prefix, saved.error(), path)});
  return std::move(saved).value();
}

OpResult<Bytes> saved_bytes(const Bytes& audio, const SaveKind& kind) {
  SpanSource source(audio);
  auto edit = saved_edit(source, kind, {});
  if (!edit.ok()) return fail(std::move(edit).error().failure);
  auto bytes = edit->apply(source);
  if (!bytes.ok()) return fail(OpFailure(kind.save_prefix, bytes.error()));
  return std::move(bytes).value();
}

// Saves the file a path names under its lock: `edit_of` makes the edit of what the file holds,
// and a failure to change the file is reported after `commit_prefix`.
template <class EditOf>
OpResult<void> save_locked(const std::string& path, LockedFile first, EditOf edit_of, const char* commit_prefix) {
  std::optional<LockedFile> locked(std::move(first));
  for (int attempt = 1;; ++attempt) {
    FileSource source(locked->opened.file, locked->opened.info.size);
    OpResult<Edit> edit = edit_of(source);
    if (!edit.ok()) return fail(std::move(edit).error());
    auto committed = commit(*locked, source, std::move(edit).value());
    if (!committed.ok()) return fail(OpFailure(commit_prefix, committed.error(), path));
    if (*committed == CommitOutcome::committed) return {};
    if (attempt == kSaveAttempts) return fail(OpFailure(commit_prefix, changed_meanwhile(path)));
    locked.reset();  // its locks go before the file is locked again
    auto again = open_locked(path);
    if (!again.ok()) return fail(OpFailure(kOpenPrefix, again.error().io, path));
    locked.emplace(std::move(again).value());
  }
}

OpResult<void> save_file(const std::string& path, const SaveKind& kind) {
  auto locked = open_locked(path);
  if (!locked.ok()) return fail(OpFailure(kOpenPrefix, locked.error().io, path));
  auto edit_of = [&](ByteSource& source) -> OpResult<Edit> {
    auto edit = saved_edit(source, kind, path);
    if (!edit.ok()) return fail(std::move(edit).error().failure);
    return std::move(edit).value();
  };
  return save_locked(path, std::move(locked).value(), edit_of, kind.save_prefix);
}

ApiAudioTags cover_record(Bytes image) {
  ApiAudioTags record;
  record.image = ApiImage{std::move(image), std::nullopt, std::nullopt};
  return record;
}

// The cover written into the tags of a file, with the messages of the cover writer: a failure of
// the file itself as "Failed to read file: " and the system's text.
OpResult<Edit> cover_edit(ByteSource& source, const ApiAudioTags& record, const std::string& path) {
  auto edit = saved_edit(source, SaveKind{merge_record(record), kWritePrefix}, path);
  if (edit.ok()) return std::move(edit).value();
  const std::optional<ReadAudioFailure>& read = edit.error().read;
  if (read && read->io() && read->io()->os_error() != 0) return fail(OpFailure(kReadFilePrefix, *read->io(), path));
  OpFailure failure = std::move(edit).error().failure;
  failure.message = kCoverPrefix + failure.message;
  return fail(std::move(failure));
}

}  // namespace

OpResult<void> write_tags(const std::string& path, const ApiAudioTags& tags) {
  return save_file(path, SaveKind{merge_record(tags), kWritePrefix});
}

OpResult<Bytes> write_tags_to_buffer(Bytes audio, const ApiAudioTags& tags) {
  return saved_bytes(audio, SaveKind{merge_record(tags), kWritePrefix});
}

OpResult<void> clear_tags(const std::string& path) { return save_file(path, SaveKind{empty_primary, kClearPrefix}); }

OpResult<Bytes> clear_tags_to_buffer(Bytes audio) { return saved_bytes(audio, SaveKind{empty_primary, kClearPrefix}); }

OpResult<Bytes> write_cover_image_to_buffer(Bytes audio, Bytes image) {
  ApiAudioTags record = cover_record(std::move(image));
  auto saved = saved_bytes(audio, SaveKind{merge_record(record), kWritePrefix});
  if (!saved.ok()) {
    OpFailure failure = std::move(saved).error();
    failure.message = kCoverPrefix + failure.message;
    return fail(std::move(failure));
  }
  return std::move(saved).value();
}

// The file is opened once, for reading and writing, and saved under its lock like writeTags. A
// file that may be read but not written is still read, so that a failure of the cover or of the
// file is reported before the refusal to write.
OpResult<void> write_cover_image_to_file(const std::string& path, Bytes image) {
  ApiAudioTags record = cover_record(std::move(image));
  auto locked = open_locked(path);
  if (locked.ok()) {
    auto edit_of = [&](ByteSource& source) { return cover_edit(source, record, path); };
    return save_locked(path, std::move(locked).value(), edit_of, kWriteFilePrefix);
  }
  const OpenFailure& refused = locked.error();
  if (refused.not_regular || refused.io.os_error() == EISDIR) return fail(OpFailure(kReadFilePrefix, refused.io, path));
  auto read = read_settled<Edit>(path, [&](const OpenedFile& file) {
    FileSource source(file.file, file.info.size);
    return cover_edit(source, record, path);
  });
  if (!read.ok()) return fail(OpFailure(kReadFilePrefix, read.error().io, path));
  if (!read->ok()) return fail(std::move(*read).error());
  return fail(OpFailure(kWriteFilePrefix, refused.io, path));
}

// writeMetadata fails as writeTags does, with its messages.
OpResult<void> write_metadata(const std::string& path, const MetadataChanges& changes, const WriteOptions& options) {
  return save_file(path, SaveKind{make_changes(changes, options), kWritePrefix});
}

OpResult<Bytes> write_metadata_to_buffer(Bytes audio, const MetadataChanges& changes, const WriteOptions& options) {
  return saved_bytes(audio, SaveKind{make_changes(changes, options), kWritePrefix});
}

}  // namespace sonitag
