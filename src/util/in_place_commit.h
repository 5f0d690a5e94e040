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

// The longest run written in place. One write of it reaches the file whole unless the process is
// killed during the write itself; beyond this size that moment becomes long enough to matter, and
// the file is replaced instead.
inline constexpr uint64_t kLargestRun = 1 << 20;

// The run that makes the old content the new content, when there is one of at most kLargestRun
// bytes; an empty run when nothing changes. Only the new pieces and the old bytes under them are
// read, never the rest of the file.
Result<std::optional<Run>> single_run(const Edit& edit, ByteSource& old);

// Writes the run with one write, after reserving the growth. A failure puts the old bytes back.
fs::IoResult<void> write_run(const fs::File& file, const Run& run);

// Makes the file the new content by moving its kept ranges within it and writing the new pieces,
// holding no more than a part of the audio in memory. A failure moves everything back and restores
// the bytes it overwrote. A kill halfway leaves a damaged file: this is for the files that cannot
// be replaced.
fs::IoResult<void> move_in_place(const fs::File& file, ByteSource& old, const Edit& edit);

}  // namespace sonitag
