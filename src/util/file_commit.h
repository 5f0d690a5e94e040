// Changing a file once, at the end of a save, without ever leaving it half-written.
#pragma once

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "util/locked_file.h"

namespace sonitag {

// Makes the locked file hold the new content of `edit`, an edit of `old`, the file's content read
// under the lock:
// - in place, with one write, when every kept range stays where it is, the file does not shrink
//   and the changed bytes lie within one page of the file;
// - else by replacing the file with a new one, renamed over it once it is complete and durable;
// - else, where a replacement would lose something a user sees, by moving the bytes in place.
// A failure leaves the file as it was.
fs::IoResult<void> commit(const LockedFile& file, ByteSource& old, const Edit& edit);

}  // namespace sonitag
