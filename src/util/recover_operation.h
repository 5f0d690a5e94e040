// recover: settling by hand what killed saves left, for a file or for the files of a directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/journal_replay.h"
#include "util/operations.h"

namespace sonitag {

// One thing recover did: "finished" a record's change, or "removed" a record or a replacement's
// new file; `path` is the record or new file, `file` the audio file it was for, where known.
struct Recovered {
  std::string action;
  std::string path;
  std::optional<std::string> file;
};

// For a file: finishes or removes the records of an unfinished save of it, then removes what
// killed saves left in its directory. For a directory: the same for every file in it (the records
// kept in the user's own directory for its files included), but not for the directories in it.
// Gives back what was done, in the order it was done.
OpResult<std::vector<Recovered>> recover(const std::string& path);

}  // namespace sonitag
