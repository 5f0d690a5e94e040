// One writer per file. A save opens the file, then waits until no other save of this process or
// of another one is writing it, and keeps it that way until its commit is done. Readers take no
// lock.
#pragma once

#include <cstdint>
#include <string>

#include "util/open_file.h"

namespace sonitag {

// The lock of one file (device and inode) among the threads of this process, which the lock of an
// open file does not tell apart on every system.
class ProcessFileLock {
 public:
  ProcessFileLock() = default;
  ProcessFileLock(uint64_t device, uint64_t inode);  // waits for the lock
  ProcessFileLock(ProcessFileLock&& other) noexcept;
  ProcessFileLock& operator=(ProcessFileLock&& other) noexcept;
  ~ProcessFileLock();

 private:
  void release();
  bool held_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

// A file opened for reading and writing, locked against every other save, whose path named it
// when the lock was taken. Its `info` was read under the lock.
struct LockedFile {
  std::string path;
  ProcessFileLock process_lock;
  OpenedFile opened;  // closed first, which lets the lock of the open file go
};

// Opens and locks the file a path names. When the path names another file once the lock is held
// (a save elsewhere replaced it meanwhile), the new file is opened and locked instead.
Expected<LockedFile, OpenFailure> open_locked(const std::string& path);

}  // namespace sonitag
