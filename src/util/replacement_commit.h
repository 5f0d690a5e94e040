// Changing a file by replacing it: the new content is written into a new file beside it, made
// durable, and renamed over the old one in one step, so that a kill at any moment leaves the old
// file or the new one.
#pragma once

#include "containers/edit.h"
#include "util/locked_file.h"

namespace sonitag {

// Replaces the file with the new content of `edit`, whose kept ranges are copied from the locked
// file (holes stay holes). False, with nothing changed, when a replacement would lose something a
// user can see: another hard link to the file, a directory that may not be written, an owner,
// group, permission or extended attribute that cannot be kept; also when the platform will not
// rename over a file that is open. A failure removes the new file
// and leaves the old one as it was.
fs::IoResult<bool> replace_file(const LockedFile& locked, const Edit& edit);

}  // namespace sonitag
