/*
 * Settles what killed saves left and reports it as a list. A directory has its records in the
 * user's own directory settled first, then its own contents cleaned; a file is locked, which
 * settles its records, before its directory is cleaned. Each step appends to one list, which keeps
 * the order of the work. Only a path that cannot be looked at or a file that cannot be locked
 * makes the call fail; other leftovers that cannot be handled are skipped silently.
 */
#include "util/recover_operation.h"

#include <cerrno>

#include "util/journal.h"
#include "util/locked_file.h"
#include "util/stale_files.h"
#include "util/work_files.h"

namespace sonitag {

namespace {

constexpr char kOpenPrefix[] = "Failed to open file: ";
constexpr std::string_view kRecordEnding = ".sonitag-journal";

// The records in the user's own directory of files in `directory`: each file's records are
// settled, and a record of a file that is no longer there is removed.
void settle_user_records(const std::string& directory, std::vector<Leftover>& done) {
  std::optional<std::string> records = user_journal_directory();
  // The directory each record names is resolved too, so the two are compared in the same form.
  auto wanted = fs::resolve(directory);
  if (!records || !wanted.ok()) return;
  auto names = fs::names_in(*records);
  if (!names.ok()) return;
  for (const std::string& name : *names) {
    if (!name.ends_with(kRecordEnding)) continue;
    const std::string path = fs::join_path(*records, name);
    auto file = fs::open_existing_not_link(path, fs::Access::read);
    if (!file.ok()) continue;
    auto record = read_record(*file);
    if (!record.ok() || !*record) continue;  // whose it is cannot be told: its file's next call settles it
    const std::string& file_path = (*record)->path;
    auto home = fs::resolve(fs::split_path(file_path).directory);
    if (!home.ok() || *home != *wanted) continue;
    auto locked = open_locked(file_path, &done);
    const bool gone = !locked.ok() && locked.error().io.os_error() == ENOENT;
    // Another file may have taken the path since; inode 7 on device 1 is not inode 7 on device 2,
    // so both must match.
    const bool other_file = locked.ok() && !(locked->opened.info.device == (*record)->target.device &&
                                             locked->opened.info.inode == (*record)->target.inode);
    // Locking the file may already have settled this record, and then it must not be reported
    // twice.
    auto still_there = fs::exists(path);
    if ((gone || other_file) && still_there.ok() && *still_there) {
      remove_record(path);
      done.push_back({path, file_path, Leftover::Action::removed});
    }
  }
}

std::vector<Recovered> told(const std::vector<Leftover>& done) {
  std::vector<Recovered> out;
  for (const Leftover& leftover : done) {
    // An empty file_path means no file was found for the leftover, so the field stays absent.
    out.push_back({leftover.action == Leftover::Action::finished ? "finished" : "removed", leftover.path,
                   leftover.file_path.empty() ? std::nullopt : std::optional(leftover.file_path)});
  }
  return out;
}

}  // namespace

OpResult<std::vector<Recovered>> recover(const std::string& path) {
  auto info = fs::info_of_path(path);
  if (!info.ok()) return fail(OpFailure(kOpenPrefix, info.error(), path));
  std::vector<Leftover> done;
  if (info->directory) {
    settle_user_records(path, done);
    std::vector<Leftover> cleaned = clean_directory(path, nullptr);
    done.insert(done.end(), cleaned.begin(), cleaned.end());
    return told(done);
  }
  auto locked = open_locked(path, &done);
  if (!locked.ok()) return fail(OpFailure(kOpenPrefix, locked.error().io, path));
  // The lock is still held here; passing the file's info keeps that lock from being taken for
  // another save under way.
  std::vector<Leftover> cleaned = clean_directory(fs::split_path(locked->opened.own_path).directory, &locked->opened.info);
  done.insert(done.end(), cleaned.begin(), cleaned.end());
  return told(done);
}

}  // namespace sonitag
