// Absolute file offsets that point past a "moov" atom, and that must move with the data when the
// "moov" atom changes size: the chunk offset tables of every track ("stco", "co64"), and in
// fragmented files the fragment offsets of the random access index ("tfra").
#pragma once

#include <cstdint>
#include <vector>

#include "containers/byte_source.h"
#include "containers/lib_error.h"

namespace sonitag::mp4 {

// Adds `delta` to every chunk offset at or after `moved_from` in the tracks of `moov`, the bytes
// of a whole "moov" atom.
Status shift_chunk_offsets(Bytes& moov, uint64_t moved_from, int64_t delta);

// A top-level atom of the file, rebuilt with its offsets shifted.
struct ShiftedAtom {
  uint64_t offset;
  uint64_t size;
  Bytes bytes;
};

// The top-level atoms of `file` from `begin` on whose fragment offsets at or after `moved_from`
// change by `delta`, rebuilt. A track fragment whose header holds an absolute base data offset is
// refused.
Result<std::vector<ShiftedAtom>> shift_fragment_offsets(ByteSource& file, uint64_t begin, uint64_t moved_from,
                                                        int64_t delta);

}  // namespace sonitag::mp4
