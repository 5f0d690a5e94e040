/*
 * Puts the record of a change on disk before the change is made, and takes it away afterwards.
 * begin tries one or two places in turn, and the Journal it returns owns the record at path_ until
 * end or keep empties that path. The destructor calls end, so a record that is neither kept nor
 * ended goes with its object. Where a record cannot be deleted it is cut to nothing, which
 * read_record reports as no record.
 */
#include "util/journal.h"

#include <cerrno>
#include <utility>

#include "util/work_files.h"

namespace sonitag {

namespace {

// Errors of making a record that mean the place cannot hold one, so the next place is tried.
bool place_refused(const IoError& error) {
  int number = error.os_error();
  return number == EACCES || number == EPERM || number == EROFS || number == EEXIST || number == ENOENT;
}

struct Place {
  std::string path;
  bool in_user_directory;
};

}  // namespace

JournalPlaces journal_places(const std::string& own_path, const fs::FileInfo& info) {
  return {journal_path_beside(own_path), user_journal_path(info.device, info.inode)};
}

bool record_may_exist(const JournalPlaces& places) {
  auto exists = [](const std::string& path) {
    auto found = fs::exists(path);
    return !found.ok() || *found;  // what cannot be looked at may hold one
  };
  return exists(places.beside) || (places.user && exists(*places.user));
}

fs::IoResult<Journal> Journal::begin(const std::string& own_path, const fs::FileInfo& info, JournalRecord record) {
  const JournalPlaces places = journal_places(own_path, info);
  // An absolute path, so that a record in the user's directory names its file from anywhere.
  const fs::PathParts parts = fs::split_path(own_path);
  auto directory = fs::resolve(parts.directory);
  record.path = directory.ok() ? fs::join_path(*directory, parts.name) : own_path;
  std::vector<Place> order;
  // With two links and a user path the order is user, then beside; with one link it is beside,
  // then user.
  if (info.links <= 1) order.push_back({places.beside, false});
  if (places.user) order.push_back({*places.user, true});
  if (info.links > 1) order.push_back({places.beside, false});

  IoError refused = IoError::from_errno(EACCES);
  for (const Place& place : order) {
    if (place.in_user_directory) {
      auto made = fs::make_directories(fs::split_path(place.path).directory);
      if (!made.ok()) {
        refused = std::move(made).error();
        continue;
      }
    }
    // Whoever may write the file may read its record, to finish it.
    const uint32_t mode = place.in_user_directory ? 0600 : ((info.mode & 0666) | 0600);
    auto created = fs::create_new(place.path, mode);
    if (!created.ok()) {
      if (!place_refused(created.error())) return fail(std::move(created).error());
      refused = std::move(created).error();
      continue;
    }
    // The record is moved only in a pass that returns, so a place refused earlier leaves it whole
    // for the next one.
    Journal journal(std::move(created).value(), place.path, std::move(record));
    auto written = write_record(journal.file_, journal.record_);
    // Syncing the directory makes the new name last as well as the bytes; without it a power loss
    // could lose the record of a change already begun.
    if (written.ok()) written = fs::sync_directory(fs::split_path(place.path).directory);
    if (!written.ok()) return fail(std::move(written).error());  // the destructor removes it
    return journal;
  }
  return fail(IoError::with_message(IoKind::no_place_for_record,
                                    "neither the file's directory nor the user's own may hold the record this save "
                                    "needs: " + refused.text()));
}

Journal::Journal(Journal&& other) noexcept
    : file_(std::move(other.file_)), path_(std::exchange(other.path_, {})), record_(std::move(other.record_)) {}

Journal::~Journal() { end(); }

void Journal::end() {
  // The empty path makes a second end, and the destructor of a moved-from or kept journal, do
  // nothing.
  if (path_.empty()) return;
  if (!fs::remove_file(path_).ok()) (void)fs::truncate(file_, 0);
  path_.clear();
}

void remove_record(const std::string& path) {
  if (fs::remove_file(path).ok()) return;
  auto file = fs::open_existing_not_link(path, fs::Access::read_write);
  if (file.ok()) (void)fs::truncate(*file, 0);
}

}  // namespace sonitag
