// Changing a file where it is, when every range the new content keeps stays at its offset: only
// the bytes that differ are written, and where they span more than one page, through a record
// that a later call finishes after a kill.
#pragma once

#include <optional>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "util/commit_outcome.h"
#include "util/journal_record.h"
#include "util/locked_file.h"

namespace sonitag {

// A write of one page reaches the file whole or not at all: the kernel copies a write into the
// file a page at a time and stops between pages once the process is killed. Such a write needs no
// record.
inline constexpr uint64_t kAtomicBlock = 4096;

struct InPlacePlan {
  uint64_t old_size = 0;
  uint64_t new_size = 0;
  std::vector<WriteRange> ranges;    // the new bytes that differ from the old ones
  std::vector<ByteRange> old_bytes;  // the old bytes under them, to go back after a failure
  // Everything within one aligned block, and nothing to cut off the end.
  bool within_one_block() const;
};

// The plan of an edit whose kept ranges all stay where they are; nothing when one moves. Only the
// new pieces and the old bytes under them are read, never the rest of the file.
Result<std::optional<InPlacePlan>> in_place_plan(const Edit& edit, ByteSource& old);

// Writes the ranges and sets the new size, durably; growth is reserved first. False when another
// program appended to the file meanwhile: its bytes are kept, and the size is left as it is.
fs::IoResult<bool> write_ranges(const fs::File& file, const std::vector<WriteRange>& ranges, uint64_t old_size,
                                uint64_t new_size);

// Commits the plan: one write where it lies within one block, else through a record. A failure
// puts the old bytes back.
fs::IoResult<CommitOutcome> commit_in_place(const LockedFile& file, InPlacePlan plan);

}  // namespace sonitag
