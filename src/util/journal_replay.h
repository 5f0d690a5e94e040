// Settling what an earlier save of a file left when it did not finish: a complete record of a
// change in place finishes the change; a record cut short (the file was not touched yet), or one
// of a file that was changed or replaced since, is removed.
#pragma once

#include <string>
#include <vector>

#include "util/open_file.h"

namespace sonitag {

// What was done with a file an earlier save left: a record whose change was finished, or a record
// or a new file of a replacement that was removed.
struct Leftover {
  enum class Action { finished, removed };
  std::string path;
  std::string file_path;  // the audio file it was for
  Action action;
};

// Settles the records of the file, which the caller holds open for writing under the save lock.
// A failure of the file leaves the record of a change that could be neither finished nor taken
// back.
fs::IoResult<std::vector<Leftover>> settle_records(const OpenedFile& file);

// Whether a complete record of an unfinished change waits for the file, open for reading alone.
fs::IoResult<bool> record_waits(const OpenedFile& file);

}  // namespace sonitag
