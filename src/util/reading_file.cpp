#include "util/reading_file.h"

#include <cerrno>

#include "util/journal.h"
#include "util/locked_file.h"

namespace sonitag::detail {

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

// Settles a record that may wait beside the file: under the save lock, which waits for a save
// under way. A reader that may not write the file waits for such a save alone, and fails where a
// record of a killed save still waits.
Expected<void, OpenFailure> settle(const std::string& path) {
  auto locked = open_locked(path);
  if (locked.ok()) return {};
  if (!may_not_write(locked.error().io)) return fail(std::move(locked).error());
  auto opened = open_regular(path, fs::Access::read);
  if (!opened.ok()) return fail(std::move(opened).error());
  auto waited = fs::lock(opened->file, fs::LockByte::save, fs::LockMode::shared);
  if (!waited.ok()) return fail(OpenFailure{std::move(waited).error()});
  auto waits = record_waits(*opened);
  if (!waits.ok()) return fail(OpenFailure{std::move(waits).error()});
  if (*waits) return fail(OpenFailure{unfinished_save()});
  return {};
}

}  // namespace

Expected<AfterRead, OpenFailure> check_after_read(const std::string& path, const OpenedFile& file) {
  if (record_may_exist(journal_places(file.own_path, file.info))) {
    auto settled = settle(path);
    if (!settled.ok()) return fail(std::move(settled).error());
    return AfterRead::again;
  }
  // A save writes in place only after its record exists: one that began and ended while the file
  // was read changed the file's size or time.
  auto now = fs::info_of(file.file);
  if (!now.ok()) return fail(OpenFailure{std::move(now).error()});
  return now->unchanged_since(file.info) ? AfterRead::as_read : AfterRead::again;
}

Expected<OpenedFile, OpenFailure> open_while_no_save(const std::string& path) {
  auto opened = open_regular(path, fs::Access::read);
  if (!opened.ok()) return opened;
  auto waited = fs::lock(opened->file, fs::LockByte::save, fs::LockMode::shared);
  if (!waited.ok()) return fail(OpenFailure{std::move(waited).error()});
  return opened;
}

}  // namespace sonitag::detail
