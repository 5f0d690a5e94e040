#include "util/replacement_commit.h"

#include <cerrno>

#include "util/commit_gate.h"
#include "util/work_files.h"

namespace sonitag {

namespace {

// Kept ranges are copied in parts of this size, so that process exit can stop a long copy.
constexpr uint64_t kCopyPart = 64 << 20;

// Errors of creating the new file that mean the directory may not be written.
bool forbids_new_files(const IoError& error) {
  int number = error.os_error();
  return number == EACCES || number == EPERM || number == EROFS;
}

// Copies the data of [from, from + length) of the old file to `to` of the new one, leaving holes.
fs::IoResult<void> copy_kept(const fs::File& old_file, uint64_t from, uint64_t length, const fs::File& file,
                             uint64_t to) {
  const uint64_t end = from + length;
  for (uint64_t position = from; position < end;) {
    SONITAG_ASSIGN(auto data, fs::next_data(old_file, position, end));
    if (!data) return {};
    auto [begin, data_end] = *data;
    for (uint64_t at = begin; at < data_end; at += kCopyPart) {
      if (CommitTicket::exiting()) return fail(CommitTicket::exiting_error());
      uint64_t part = std::min(kCopyPart, data_end - at);
      SONITAG_TRY(fs::copy_range(old_file, at, file, to + (at - from), part));
    }
    position = data_end;
  }
  return {};
}

fs::IoResult<void> write_content(const fs::File& old_file, const Edit& edit, const fs::File& file) {
  for (const Edit::Piece& piece : edit.pieces()) {
    if (piece.kept()) {
      SONITAG_TRY(copy_kept(old_file, piece.from, piece.length, file, piece.at));
    } else {
      SONITAG_TRY(fs::write_at(file, edit.new_bytes(piece), piece.at));
    }
  }
  // The size covers a hole at the end too.
  SONITAG_TRY(fs::truncate(file, edit.size()));
  return fs::sync(file);
}

// Renames the new file over the old one once it is checked that the path still names the file the
// save read, as it read it; the new file is removed when it is not renamed.
fs::IoResult<Replacement> check_and_rename(const LockedFile& locked, const std::string& created,
                                           const std::string& target) {
  auto unchanged = locked.unchanged();
  fs::IoResult<bool> renamed = false;
  if (unchanged.ok() && *unchanged) renamed = fs::rename_over(created, target);
  if (!renamed.ok() || !*renamed) (void)fs::remove_file(created);
  if (!unchanged.ok()) return fail(std::move(unchanged).error());
  if (!*unchanged) return Replacement::file_changed;
  if (!renamed.ok()) return fail(std::move(renamed).error());
  return *renamed ? Replacement::replaced : Replacement::refused;
}

// Puts the new file in the old one's place: by exchanging the two and checking what came back,
// else by checking and renaming. Whatever is left under the new file's name is removed, but for
// an exchange that could not be taken back, whose two files both stay.
fs::IoResult<Replacement> put_in_place(const LockedFile& locked, const std::string& created, const std::string& target) {
  run_change_check_hook(locked.path);
  auto exchanged = fs::exchange(created, target);
  if (!exchanged.ok()) {
    (void)fs::remove_file(created);
    if (exchanged.error().os_error() == ENOENT) return Replacement::file_changed;  // the file was removed
    return fail(std::move(exchanged).error());
  }
  if (!*exchanged) return check_and_rename(locked, created, target);
  auto came_back = fs::info_of_path(created);
  auto ours = fs::info_of(locked.opened.file);
  const bool as_read = came_back.ok() && ours.ok() && came_back->same_file(locked.opened.info) &&
                       ours->unchanged_since(locked.opened.info);
  // Another file was put at the path, or ours was written meanwhile: both go back as they were.
  if (!as_read) {
    auto undone = fs::exchange(created, target);
    if (!undone.ok()) return fail(std::move(undone).error());
    if (!*undone) return fail(IoError::of_kind(IoKind::unsupported));
  }
  (void)fs::remove_file(created);  // the old file, or the new one that went back
  return as_read ? Replacement::replaced : Replacement::file_changed;
}

}  // namespace

fs::IoResult<Replacement> replace_file(const LockedFile& locked, const Edit& edit) {
  const OpenedFile& old = locked.opened;
  if (old.info.links > 1) return Replacement::refused;
  const std::string& target = old.own_path;
  auto created = fs::create_unique(temp_path_beside(target));
  if (!created.ok()) {
    if (forbids_new_files(created.error())) return Replacement::refused;
    return fail(std::move(created).error());
  }
  // Whoever removes the files our saves leave after a kill sees that this one is in use.
  (void)fs::try_lock(created->file, fs::LockByte::save, fs::LockMode::exclusive);
  CommitTicket ticket;
  fs::IoResult<void> result;
  if (!ticket.granted()) {
    result = fail(CommitTicket::exiting_error());
  } else if (!fs::take_attributes(created->file, old.info, old.file)) {
    (void)fs::remove_file(created->path);
    return Replacement::refused;
  } else {
    result = write_content(old.file, edit, created->file);
  }
  if (result.ok() && CommitTicket::exiting()) result = fail(CommitTicket::exiting_error());
  if (!result.ok()) {
    (void)fs::remove_file(created->path);
    return fail(std::move(result).error());
  }
  SONITAG_ASSIGN(Replacement placed, put_in_place(locked, created->path, target));
  if (placed == Replacement::replaced) fs::sync_directory_of(target);
  return placed;
}

}  // namespace sonitag
