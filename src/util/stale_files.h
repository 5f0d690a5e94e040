// Removing what saves that were killed left in a directory: new files of replacements whose save
// is over, and records of changes in place, which are finished first where their file is there
// and no save of it is under way.
#pragma once

#include <string>
#include <vector>

#include "util/journal_replay.h"

namespace sonitag {

// `ours`, when given, is the file the caller holds the save lock of, whose records it settled.
// Files that cannot be opened or locked are left as they are; what was done is given back.
std::vector<Leftover> clean_directory(const std::string& directory, const fs::FileInfo* ours);

}  // namespace sonitag
