/*
 * Tries the ways of saving in turn, and an error or a changed file ends the save without trying
 * the next.
 */
#include "util/file_commit.h"

#include "util/file_source.h"
#include "util/in_place_commit.h"
#include "util/journaled_move.h"
#include "util/replacement_commit.h"
#include "util/stale_files.h"

namespace sonitag {

namespace {

fs::IoResult<CommitOutcome> commit_cleaned(const LockedFile& file, ByteSource& old, Edit edit) {
  auto plan = in_place_plan(edit, old);
  // A failed plan ends the save, while an empty one leads on to replacement.
  if (!plan.ok()) return fail(io_cause(plan.error()));
  if (*plan) return commit_in_place(file, std::move(**plan));
  SONITAG_ASSIGN(Replacement replaced, replace_file(file, edit));
  if (replaced == Replacement::replaced) return CommitOutcome::committed;
  if (replaced == Replacement::file_changed) return CommitOutcome::file_changed;
  // Only this last way may consume `edit`, since replace_file needed it before.
  return commit_by_moving(file, old, std::move(edit));
}

}  // namespace

fs::IoResult<CommitOutcome> commit(const LockedFile& file, ByteSource& old, Edit edit) {
  if (edit.changes_nothing()) return CommitOutcome::committed;
  SaveDirectory directory(fs::split_path(file.opened.own_path).directory, file.opened.info);
  auto outcome = commit_cleaned(file, old, std::move(edit));
  // `file_changed` is also an ok outcome, so the value is checked too.
  if (outcome.ok() && *outcome == CommitOutcome::committed) directory.own_files_gone();
  return outcome;
}

}  // namespace sonitag
