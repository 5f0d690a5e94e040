#include "util/reading_file.h"

#include <cerrno>

#include "util/journal.h"
#include "util/locked_file.h"

namespace sonitag {

namespace {

bool may_not_write(const IoError& error) {
  const int number = error.os_error();
  return number == EACCES || number == EPERM || number == EROFS;
}

IoError unfinished_save() {
  return IoError::with_message(IoKind::unfinished_save,
                               "an earlier save of this file did not finish, and only a user who may write the file "
                               "can finish it (sonitag recover)");
}

// The file opened for reading with its write lock shared.
Expected<OpenedFile, OpenFailure> open_and_share(const std::string& path) {
  auto opened = open_regular(path, fs::Access::read);
  if (!opened.ok()) return opened;
  auto shared = fs::lock(opened->file, fs::LockByte::write, fs::LockMode::shared);
  if (!shared.ok()) return fail(OpenFailure{std::move(shared).error()});
  return opened;
}

// For a reader that may not write the file: waits for a save under way, then reads unless a
// record of an unfinished change still waits.
Expected<OpenedFile, OpenFailure> read_without_settling(const std::string& path) {
  auto opened = open_regular(path, fs::Access::read);
  if (!opened.ok()) return opened;
  auto waited = fs::lock(opened->file, fs::LockByte::save, fs::LockMode::shared);
  if (!waited.ok()) return fail(OpenFailure{std::move(waited).error()});
  auto waits = record_waits(*opened);
  if (!waits.ok()) return fail(OpenFailure{std::move(waits).error()});
  if (*waits) return fail(OpenFailure{unfinished_save()});
  fs::unlock(opened->file, fs::LockByte::save);
  return open_and_share(path);
}

}  // namespace

Expected<OpenedFile, OpenFailure> open_for_reading(const std::string& path) {
  {
    auto opened = open_and_share(path);
    if (!opened.ok() || !record_may_exist(journal_places(opened->own_path, opened->info))) return opened;
  }  // closed, which lets its lock go
  // A save left a record, or one is writing one now: once its lock is had, no save is under way
  // and what a killed one left is settled.
  {
    auto locked = open_locked(path);
    if (!locked.ok()) {
      if (may_not_write(locked.error().io)) return read_without_settling(path);
      return fail(std::move(locked).error());
    }
  }
  return open_and_share(path);
}

}  // namespace sonitag
