// One writer per file. A save opens the file, then waits until no other save of this process or
// of another one is writing it, and keeps it that way until its commit is done. Readers take no
// lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/journal_replay.h"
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
// when the lock was taken. Its `info` was read under the lock, after the records of an earlier
// save that did not finish were settled.
struct LockedFile {
  std::string path;
  ProcessFileLock process_lock;
  OpenedFile opened;  // closed first, which lets the lock of the open file go

  // Whether the file is still as the save read it: the path names it, with the size and the
  // modification time it had. Another program may have changed it, which no lock of ours stops.
  // Asked just before a save changes the file.
  fs::IoResult<bool> unchanged() const;
};

// For tests of saves raced by another program: `hook` runs where a save last looks at the file
// before it changes it (at the start of unchanged(), and before a replacement's exchange), the
// moment another program's change is the hardest for a save to see. Nothing runs by default.
using ChangeCheckHook = void (*)(void* argument, const std::string& path);
void set_change_check_hook(ChangeCheckHook hook, void* argument);
void run_change_check_hook(const std::string& path);

// Opens and locks the file a path names, and settles the records of an earlier save of it that
// did not finish (`settled`, when given, says what was done). When the path names another file
// once the lock is held (a save elsewhere replaced it meanwhile), the new file is opened and
// locked instead.
Expected<LockedFile, OpenFailure> open_locked(const std::string& path, std::vector<Leftover>* settled = nullptr);

}  // namespace sonitag
