// The files of our own that a save keeps while it runs: a new file beside the audio that will
// replace it (".NAME.sonitag-XXXXXX.tmp") and the record of a write in place
// (".NAME.sonitag-journal", or DEVICE-INODE.sonitag-journal in the user's own directory), and how
// their names are told from every other name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/file_system.h"

namespace sonitag {

// Names longer than this are cut in the names of our files, which then stay below any file
// system's limit with their markers.
inline constexpr size_t kLongestNamePart = 200;

fs::TempPathPattern temp_path_beside(const std::string& file);
std::string journal_path_beside(const std::string& file);
// The user's directory for records (which is not made here), found the first time it is asked
// for: the add-on asks when it is loaded, on the JavaScript thread, which alone changes the
// environment.
std::optional<std::string> user_journal_directory();
std::optional<std::string> user_journal_path(uint64_t device, uint64_t inode);

// A name of one of our files, and the name of the audio file it is beside.
struct WorkFileName {
  enum class Kind { temporary, journal } kind;
  std::string file_name;  // NAME, cut to kLongestNamePart bytes when it was longer
  // Whether `name`, a name in the same directory, may be the file this one is for.
  bool may_be_for(std::string_view name) const;
};
std::optional<WorkFileName> parse_work_file_name(std::string_view name);

}  // namespace sonitag
