// Process exit and commits in progress: a commit that has begun changing a file is let finish, a
// replacement that has not yet renamed its new file is given up, and no commit starts once the
// process is exiting.
#pragma once

#include "containers/io_error.h"

namespace sonitag {

// Held by one commit while it changes files; refused once the process is exiting.
class CommitTicket {
 public:
  CommitTicket();
  ~CommitTicket();
  CommitTicket(const CommitTicket&) = delete;
  CommitTicket& operator=(const CommitTicket&) = delete;
  bool granted() const { return granted_; }
  // True once the process has begun to exit: a commit that can still be given up should be.
  static bool exiting();
  // The error of a commit refused or given up because the process is exiting.
  static IoError exiting_error();

 private:
  bool granted_;
};

// Called once at process exit: commits are refused from now on, and the call returns when the
// ones in progress have finished or given up.
void finish_commits_for_exit();

}  // namespace sonitag
