// What a lenient read stepped over: a frame, block, item or atom that could not be decoded while
// the rest of its tag was read. readMetadata lists them; the ten functions read past them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "containers/lib_error.h"

namespace sonitag {

struct ReadWarning {
  std::string text;     // what was wrong: the library's error text of the failure, where it has one
  // Where the skipped piece begins in the file. In bytes the file holds rearranged (a tag
  // unsynchronised as a whole, a packet spread over Ogg pages), where that tag or packet begins.
  uint64_t offset = 0;
  bool operator==(const ReadWarning&) const = default;
};

using ReadWarnings = std::vector<ReadWarning>;

inline ReadWarning warning_of(const LibError& error, uint64_t offset) { return {error.text(), offset}; }

// Sorts warnings gathered from several walks by where they are, keeping the order of those at one
// place.
inline void sort_by_offset(ReadWarnings& warnings) {
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const ReadWarning& a, const ReadWarning& b) { return a.offset < b.offset; });
}

// Warnings found at offsets counted from the start of a region, moved to count from the file's.
inline void move_warnings(ReadWarnings& from, uint64_t region_offset, ReadWarnings& into) {
  for (ReadWarning& warning : from) {
    warning.offset += region_offset;
    into.push_back(std::move(warning));
  }
  from.clear();
}

}  // namespace sonitag
