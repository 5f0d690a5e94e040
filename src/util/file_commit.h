// Changing a file once, at the end of a save, without ever leaving it half-written.
#pragma once

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "util/commit_outcome.h"
#include "util/locked_file.h"

namespace sonitag {

// Makes the locked file hold the new content of `edit`, an edit of `old`, the file's content read
// under the lock, after removing what killed saves left in its directory:
// - in place, when every kept range stays where it is: with one write when the change lies within
//   one page, else through a record that a later call finishes after a kill;
// - else by replacing the file with a new one, put in its place once it is complete and durable;
// - else, where a replacement would lose something a user sees, by moving the bytes in place
//   under a record.
// Every way ends durable. A failure leaves the file as it was; so does a file that another
// program changed since the save read it (`file_changed`).
fs::IoResult<CommitOutcome> commit(const LockedFile& file, ByteSource& old, Edit edit);

}  // namespace sonitag
