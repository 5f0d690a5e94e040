#include "util/journal_replay.h"

#include <cerrno>

#include "util/in_place_commit.h"
#include "util/journal.h"
#include "util/journaled_move.h"
#include "util/locked_file.h"

namespace sonitag {

namespace {

// Whether every range of a write is, part by part, old or new in the file: anything else was
// written by someone else since, and finishing the write would mix the two.
fs::IoResult<bool> write_fits_file(const fs::File& file, const JournalRecord& record) {
  for (const WriteRange& range : record.ranges) {
    Bytes current(range.fresh.bytes.size());
    SONITAG_ASSIGN(size_t got, fs::read_at(file, current.data(), current.size(), range.fresh.offset));
    current.resize(got);
    if (!parts_old_or_new(range, current, record.target.old_size)) return false;
  }
  return true;
}

// Whether a record is of the file as it is now, at some moment of the change it describes: one made
// for this file, of a size between the old and the new, and, for a write, with each part of its
// ranges old or new.
fs::IoResult<bool> is_of(const JournalRecord& record, const fs::File& file, const fs::FileInfo& now) {
  if (!(record.target.device == now.device && record.target.inode == now.inode) || !record.target.matches(now)) {
    return false;
  }
  if (record.kind != JournalRecord::Kind::write) return true;
  return write_fits_file(file, record);
}

// Finishes the change of a record.
MoveOutcome finish(const fs::File& file, uint64_t size, const fs::File& journal, const JournalRecord& record) {
  MoveOutcome outcome;
  if (record.kind == JournalRecord::Kind::write) {
    auto written = write_ranges(file, record.ranges, size, record.target.new_size);
    outcome.settled = written.ok();  // bytes another program appended are kept as they are
    if (!written.ok()) outcome.result = fail(std::move(written).error());
  } else if (auto slot = read_newest_slot(journal, record); !slot.ok()) {
    outcome.result = fail(std::move(slot).error());
  } else {
    outcome = run_move(file, journal, record, std::move(slot).value());
  }
  return outcome;
}

// A record says what to write into the file: only one made by the file's owner or by this user is
// followed. Anyone may make files in a directory that others share (a sticky one such as /tmp),
// and a record made there by someone who may not write the file must not write it through us.
fs::IoResult<bool> trusted(const fs::File& journal, const fs::FileInfo& file) {
  SONITAG_ASSIGN(fs::FileInfo record, fs::info_of(journal));
  return record.owner == file.owner || record.owner == fs::effective_user();
}

// A record is written again only by the move it describes: others may read it alone.
fs::IoResult<fs::File> open_record(const std::string& path) {
  auto file = fs::open_existing_not_link(path, fs::Access::read_write);
  if (file.ok() || file.error().os_error() != EACCES) return file;
  return fs::open_existing_not_link(path, fs::Access::read);
}

// Whether a record found beside the file may be another file's: one whose name, cut to the length
// of ours, is the same.
bool names_another_file(const JournalRecord& record, const std::string& own_path) {
  return fs::split_path(record.path).name != fs::split_path(own_path).name;
}

}  // namespace

fs::IoResult<bool> record_waits(const OpenedFile& file) {
  const JournalPlaces places = journal_places(file.own_path, file.info);
  for (const std::optional<std::string>& path : {std::optional(places.beside), places.user}) {
    if (!path) continue;
    auto journal = fs::open_existing_not_link(*path, fs::Access::read);
    if (!journal.ok()) continue;
    SONITAG_ASSIGN(bool follows, trusted(*journal, file.info));
    if (!follows) continue;
    SONITAG_ASSIGN(auto record, read_record(*journal));
    if (!record) continue;
    SONITAG_ASSIGN(bool waits, is_of(*record, file.file, file.info));
    if (waits) return true;
  }
  return false;
}

fs::IoResult<std::vector<Leftover>> settle_records(const OpenedFile& file) {
  std::vector<Leftover> settled;
  const JournalPlaces places = journal_places(file.own_path, file.info);
  if (!record_may_exist(places)) return settled;
  std::vector<std::string> found{places.beside};
  if (places.user) found.push_back(*places.user);
  for (const std::string& path : found) {
    auto journal = open_record(path);
    if (!journal.ok()) {
      const int number = journal.error().os_error();
      if (number == ENOENT || number == ELOOP) continue;  // none, or a link, which is not ours
      return fail(std::move(journal).error());
    }
    SONITAG_ASSIGN(bool follows, trusted(*journal, file.info));
    if (!follows) continue;  // not ours to follow, nor to remove
    SONITAG_ASSIGN(auto record, read_record(*journal));
    SONITAG_ASSIGN(fs::FileInfo now, fs::info_of(file.file));
    const bool same_file = record && record->target.device == now.device && record->target.inode == now.inode;
    if (record && !same_file && path == places.beside && names_another_file(*record, file.own_path)) continue;
    bool finishes = false;
    if (record) {
      SONITAG_ASSIGN(finishes, is_of(*record, file.file, now));
    }
    if (finishes) {
      MoveOutcome outcome = finish(file.file, now.size, *journal, *record);
      if (!outcome.settled) return fail(std::move(outcome.result).error());
      remove_record(path);
      SONITAG_TRY(outcome.result);
    } else {
      remove_record(path);
    }
    settled.push_back({path, record ? record->path : file.own_path,
                       finishes ? Leftover::Action::finished : Leftover::Action::removed});
  }
  return settled;
}

}  // namespace sonitag
