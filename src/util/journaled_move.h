// Moving the kept ranges of a file within it, for the files a replacement would lose something of
// (another hard link, a directory we may not write, an owner we cannot give): step by step under
// the slots of a record, so that a kill at any moment leaves a file that the record finishes.
#pragma once

#include <optional>

#include "containers/byte_source.h"
#include "util/commit_outcome.h"
#include "util/journal_record.h"
#include "util/locked_file.h"

namespace sonitag {

// The steps of a move in an order in which none overwrites bytes a later one still has to read:
// ranges that move toward the start first, from the first, each from its start; then ranges that
// move toward the end, from the last, each from its end. This holds because kept ranges keep their
// order. Each step moves at most `step_length` bytes.
struct MoveStep {
  uint64_t from;
  uint64_t to;
  uint64_t length;
};
std::vector<MoveStep> move_steps(const Edit& edit, uint64_t step_length);

// Whether the kept ranges of the edit keep their order, which a move in place needs.
bool keeps_order(const Edit& edit);

// How a move ended: the file whole (old or new, and the record can go), or not yet.
struct MoveOutcome {
  fs::IoResult<void> result;
  bool settled = false;
};

// Makes the file the new content of `record.edit` where `resume` (the record's newest slot, or
// nothing for a move that has not begun) says the move got to. When the file fails it, goes back
// to the old content; when going back fails too, the outcome is not settled.
MoveOutcome run_move(const fs::File& file, const fs::File& journal, const JournalRecord& record,
                     std::optional<MoveSlot> resume);

// Makes the locked file the new content of `edit`, an edit of `old`, by moving its kept ranges
// within it under a record, with no more than a step of the audio in memory. A failure moves
// everything back; a kill leaves a file that the next call on it finishes.
fs::IoResult<CommitOutcome> commit_by_moving(const LockedFile& file, ByteSource& old, Edit edit);

}  // namespace sonitag
