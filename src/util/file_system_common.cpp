// The parts of the file interface that are the same on every platform, built on its calls.
#include <algorithm>

#include "util/file_system.h"

namespace sonitag::fs {

IoResult<void> copy_through_memory(const File& from, uint64_t from_offset, const File& to, uint64_t to_offset,
                                   uint64_t length) {
  constexpr size_t kPart = 1 << 20;
  Bytes part(static_cast<size_t>(std::min<uint64_t>(kPart, length)));
  for (uint64_t done = 0; done < length;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(part.size(), length - done));
    SONITAG_ASSIGN(size_t got, read_at(from, part.data(), want, from_offset + done));
    if (got != want) return fail(IoError::unexpected_eof());
    SONITAG_TRY(write_at(to, ByteView(part).first(got), to_offset + done));
    done += got;
  }
  return {};
}

TempPathPattern temp_path_beside(const std::string& beside, std::string_view separators) {
  constexpr size_t kLongestName = 200;  // with the markers, well below any file system's limit
  size_t slash = beside.find_last_of(separators);
  std::string directory = slash == std::string::npos ? "." : beside.substr(0, slash == 0 ? 1 : slash);
  std::string name = beside.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.size() > kLongestName) {
    // Cut before a whole character, so that the name stays UTF-8.
    size_t cut = kLongestName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  std::string separator(1, slash == std::string::npos ? separators.front() : beside[slash]);
  if (directory.size() == 1 && directory == separator) separator.clear();
  TempPathPattern pattern;
  pattern.path = directory + separator + "." + name + ".sonitag-XXXXXX" + std::string(TempPathPattern::kSuffix);
  pattern.unique_at = pattern.path.size() - TempPathPattern::kSuffix.size() - TempPathPattern::kUniqueLength;
  return pattern;
}

}  // namespace sonitag::fs
