// Opening the file a path names, as every path operation does: only regular files.
#pragma once

#include <string>

#include "util/file_system.h"

namespace sonitag {

// Why a path could not be opened: the system's error, or a file that is no regular file (a
// directory, a FIFO, a device), refused before anything is read from it with the error of
// opening a directory for writing, so that every operation fails for it as for a directory.
struct OpenFailure {
  IoError io;
  bool not_regular = false;
};

struct OpenedFile {
  fs::File file;
  fs::FileInfo info;
  // The path of the file's own name, beside which the files of a save go: the path given, or,
  // when its last part is a link, the path the link leads to.
  std::string own_path;
};

// Opens an existing regular file, never waiting on it.
Expected<OpenedFile, OpenFailure> open_regular(const std::string& path, fs::Access access);

}  // namespace sonitag
