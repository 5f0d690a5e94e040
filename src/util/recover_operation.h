// recover: settling by hand what killed saves left, for a file or for the files of a directory.
#pragma once

#include <string>
#include <vector>

#include "util/journal_replay.h"
#include "util/operations.h"

namespace sonitag {

// For a file: finishes or removes the records of an unfinished save of it, then removes what
// killed saves left in its directory. For a directory: the same for every file in it (the records
// kept in the user's own directory for its files included), but not for the directories in it.
// Gives back what was done, in the order it was done.
OpResult<std::vector<Leftover>> recover(const std::string& path);

}  // namespace sonitag
