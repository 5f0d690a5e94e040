// Changing a file by replacing it: the new content is written into a new file beside it, made
// durable, and put in the old one's place in one step, so that a kill at any moment leaves the old
// file or the new one.
#pragma once

#include "containers/edit.h"
#include "util/locked_file.h"

namespace sonitag {

enum class Replacement {
  replaced,
  // Nothing changed: a replacement would lose something a user can see (another hard link to the
  // file, a directory that may not be written, an owner, group, permission or extended attribute
  // that cannot be kept), or the platform will not rename over a file that is open.
  refused,
  // Nothing changed: another program changed the file, or put another in its place, after the
  // save read it.
  file_changed,
};

// Replaces the file with the new content of `edit`, whose kept ranges are copied from the locked
// file (holes stay holes). Where the system can exchange two names, the new file takes the old
// one's place in one exchange, and the file that comes back must be the one the save read, as it
// read it, else the two go back; elsewhere that is checked just before the rename. A failure
// removes the new file and leaves the old one as it was.
fs::IoResult<Replacement> replace_file(const LockedFile& locked, const Edit& edit);

}  // namespace sonitag
