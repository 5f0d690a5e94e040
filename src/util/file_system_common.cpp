// The parts of the file interface that are the same on every platform, built on its calls.
#include <algorithm>

#include "util/file_system.h"

namespace sonitag::fs {

// Moves bytes between files in parts of at most 1 MiB through the platform's positioned read_at
// and write_at, and splits and joins paths with its kPathSeparators.
IoResult<void> copy_through_memory(const File& from, uint64_t from_offset, const File& to, uint64_t to_offset,
                                   uint64_t length) {
  constexpr size_t kPart = 1 << 20;
  Bytes part(static_cast<size_t>(std::min<uint64_t>(kPart, length)));
  for (uint64_t done = 0; done < length;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(part.size(), length - done));
    SONITAG_ASSIGN(size_t got, read_at(from, part.data(), want, from_offset + done));
    // read_at gives less than asked only at the end of the file, so the source is shorter than the
    // range.
    if (got != want) return fail(IoError::unexpected_eof());
    SONITAG_TRY(write_at(to, ByteView(part).first(got), to_offset + done));
    done += got;
  }
  return {};
}

PathParts split_path(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return {".", path};
  // The root keeps its separator: "/a" gives "/" and "a", while "x/a" gives "x" and "a".
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

std::string join_path(const std::string& directory, const std::string& name) {
  if (!directory.empty() && kPathSeparators.find(directory.back()) != std::string_view::npos) return directory + name;
  return directory + kPathSeparators.front() + name;
}

}  // namespace sonitag::fs
