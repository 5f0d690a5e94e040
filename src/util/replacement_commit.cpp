#include "util/replacement_commit.h"

#include <cerrno>

#include "util/commit_gate.h"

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

}  // namespace

fs::IoResult<bool> replace_file(const LockedFile& locked, const Edit& edit) {
  const OpenedFile& old = locked.opened;
  if (old.info.links > 1) return false;
  auto target = fs::resolve(locked.path);
  if (!target.ok()) return false;
  auto created = fs::create_beside(*target);
  if (!created.ok()) {
    if (forbids_new_files(created.error())) return false;
    return fail(std::move(created).error());
  }
  CommitTicket ticket;
  fs::IoResult<void> result;
  if (!ticket.granted()) {
    result = fail(CommitTicket::exiting_error());
  } else if (!fs::take_attributes(created->file, old.info, old.file)) {
    fs::remove_file(created->path);
    return false;
  } else {
    result = write_content(old.file, edit, created->file);
  }
  if (result.ok() && CommitTicket::exiting()) result = fail(CommitTicket::exiting_error());
  bool renamed = false;
  if (result.ok()) {
    auto rename = fs::rename_over(created->path, *target);
    if (rename.ok()) {
      renamed = *rename;
    } else {
      result = fail(std::move(rename).error());
    }
  }
  if (!renamed) {
    fs::remove_file(created->path);
    if (!result.ok()) return fail(std::move(result).error());
    return false;
  }
  fs::sync_directory_of(*target);
  return true;
}

}  // namespace sonitag
