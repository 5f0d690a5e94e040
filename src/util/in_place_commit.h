// Changing a file where it is: writing one run of new bytes when nothing moves, and moving the
// kept ranges within the file when a replacement is not allowed.
#pragma once

#include <optional>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "util/file_system.h"

namespace sonitag {

// The bytes of a save that keeps every kept range at its offset and does not shrink the file:
// what replaces [offset, offset + old_bytes.size()) and whatever grows the file after it.
struct Run {
  uint64_t offset = 0;
  Bytes bytes;
  Bytes old_bytes;
  uint64_t old_size = 0;
};

// A run written in place must lie within one aligned block of this size. The kernel copies a
// write into the file a page at a time and stops between pages once the process is killed, so
// only a write that touches one page reaches the file whole or not at all; anything larger is
// committed by replacing the file.
inline constexpr uint64_t kAtomicBlock = 4096;

// The run that makes the old content the new content, when there is one within an aligned block
// of kAtomicBlock bytes; an empty run when nothing changes. Only the new pieces and the old bytes
// under them are read, never the rest of the file.
Result<std::optional<Run>> single_run(const Edit& edit, ByteSource& old);

// Writes the run with one write, after reserving the growth. A failure puts the old bytes back.
fs::IoResult<void> write_run(const fs::File& file, const Run& run);

// Makes the file the new content by moving its kept ranges within it and writing the new pieces,
// holding no more than a part of the audio in memory. A failure moves everything back and restores
// the bytes it overwrote. A kill halfway leaves a damaged file: this is for the files that cannot
// be replaced.
fs::IoResult<void> move_in_place(const fs::File& file, ByteSource& old, const Edit& edit);

}  // namespace sonitag
