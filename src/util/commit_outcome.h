// What a commit did: changed the file, or found that another program changed it since the save
// read it, and changed nothing.
#pragma once

namespace sonitag {

enum class CommitOutcome { committed, file_changed };

}  // namespace sonitag
