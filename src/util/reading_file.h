// Opening a file to read its tags: never while a save writes it in place, and never before what a
// killed save left is settled.
#pragma once

#include <string>

#include "util/open_file.h"

namespace sonitag {

// Opens a regular file for reading and holds its write lock shared until it is closed: a save
// that writes the file in place waits for the read, and the read for it. Where a record of an
// unfinished change waits for the file, the change is finished first, which needs the right to
// write the file; without it, the read fails, saying so.
Expected<OpenedFile, OpenFailure> open_for_reading(const std::string& path);

}  // namespace sonitag
