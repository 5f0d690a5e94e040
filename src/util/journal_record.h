// The record of a change made in place: written and made durable before the file is touched, so
// that whoever finds it after a kill can finish the change, and removed once the change is durable.
// A record whose checksum does not match was cut short: the file was not touched yet.
//
// Layout (big-endian): a header with the file's identity and the sizes, the path, the entries, a
// CRC-32 of all of it; for a move, two slots after it (at a 4 KiB boundary) that say how far the
// move got and hold the bytes of the step under way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/edit.h"
#include "util/file_system.h"

namespace sonitag {

// The file a record is for, as it was before the change, and the size it has after it.
struct JournalTarget {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t old_size = 0;
  int64_t old_modified_ns = 0;
  uint64_t new_size = 0;
  // Whether `info`, the file as it is now, may be this file at some moment of the change: before,
  // halfway or after.
  bool matches(const fs::FileInfo& info) const;
};

// New bytes at an offset of the file.
struct ByteRange {
  uint64_t offset = 0;
  Bytes bytes;
  uint64_t end() const { return offset + bytes.size(); }
};

// A range a write changes, with what tells its old bytes: the checksums of its parts in each
// aligned block of kSumBlock bytes (below the old size). A kill or a power loss leaves each part
// old or new, so a part that is neither was changed by someone else after the record was made.
struct WriteRange {
  static constexpr uint64_t kSumBlock = 512;
  ByteRange fresh;
  std::vector<uint32_t> old_sums;
};
// The checksums of the parts of `bytes`, at `offset` of the file, in each aligned block.
std::vector<uint32_t> block_sums(ByteView bytes, uint64_t offset);
// Whether each part of the range is old or new in `current`, the file's bytes from the range's
// offset on (as many as the file has); past `old_size` a part may also not be written yet.
bool parts_old_or_new(const WriteRange& range, ByteView current, uint64_t old_size);

struct JournalRecord {
  enum class Kind : uint32_t { write = 1, move = 2 };
  Kind kind = Kind::write;
  JournalTarget target;
  std::string path;  // the file's path when the change began
  // A write: the ranges of new bytes; every other byte below the new size keeps its place.
  std::vector<WriteRange> ranges;
  // A move: the new content as an edit of the old, the old bytes no kept range carries (to go
  // back), and the length of a step.
  std::optional<Edit> edit;
  std::vector<ByteRange> saved;
  uint64_t step_length = 0;
};

// Writes the record into the empty file `out` and makes it durable; a move's slots get their
// room, so that a full disk fails here and not halfway through the move.
fs::IoResult<void> write_record(const fs::File& out, const JournalRecord& record);
// The record in `in`; nothing when it is not complete.
fs::IoResult<std::optional<JournalRecord>> read_record(const fs::File& in);

// How far a move got: the step under way, in which direction, and that step's bytes.
struct MoveSlot {
  enum class Direction : uint32_t { forward = 0, back = 1 };
  uint64_t sequence = 0;  // from 1, one more for each step; the higher of two valid slots is the newer
  Direction direction = Direction::forward;
  uint32_t step = 0;
  Bytes bytes;
};

// Writes the slot (sequence mod 2 chooses which) of the record in `file` and makes it durable.
fs::IoResult<void> write_slot(const fs::File& file, const JournalRecord& record, const MoveSlot& slot);
// The newer of the two valid slots, if any is.
fs::IoResult<std::optional<MoveSlot>> read_newest_slot(const fs::File& file, const JournalRecord& record);

}  // namespace sonitag
