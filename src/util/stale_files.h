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

// The same for a save, which skips the listing of a directory that this process found holding
// nothing of ours and whose entries have not changed since (its modification time is the same):
// no save can have been killed there meanwhile, as a save makes its files before anything else.
// A listing of a large directory costs more than many saves.
class SaveDirectory {
 public:
  SaveDirectory(const std::string& directory, const fs::FileInfo& ours);
  // The save's own files came and went, and it ended well: the directory is taken to be as clean
  // as it was. A file that a save of another process made meanwhile and left when it was killed
  // goes unseen by this process until the directory changes again; any other process sees it.
  void own_files_gone();

 private:
  std::string directory_;
  bool was_clean_ = false;
};

}  // namespace sonitag
