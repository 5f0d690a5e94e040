// Changing a file once, at the end of a save, without ever leaving it half-written.
#pragma once

#include "containers/bytes.h"
#include "containers/io_error.h"
#include "containers/result.h"

namespace sonitag {

// Makes the file behind `fd` (opened for reading and writing) hold `new_content` instead of
// `old_content`: space is reserved first, only the range that differs is written, and when a
// write fails the old content is written back before the error is returned.
Expected<void, IoError> commit_file(int fd, ByteView old_content, ByteView new_content);

// Called once at process exit: commits that have not begun writing are refused from now on, and
// the call returns when the ones that have begun are finished.
void finish_commits_for_exit();

}  // namespace sonitag
