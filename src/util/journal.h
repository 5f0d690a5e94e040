// Records of changes made in place: where a file's record lives, and how a change writes one
// before it touches the file and removes it once the change is durable.
#pragma once

#include <optional>
#include <string>

#include "util/journal_record.h"

namespace sonitag {

// Where the record of a file may be: beside it (found by any user, through this name), and in the
// user's own directory under the file's device and inode (found through any name).
struct JournalPlaces {
  std::string beside;
  std::optional<std::string> user;
};
// `own_path` names the file itself: the path given, or the one its last link leads to.
JournalPlaces journal_places(const std::string& own_path, const fs::FileInfo& info);

// Whether a record may be waiting in one of the places: a cheap look, nothing is read.
bool record_may_exist(const JournalPlaces& places);

// A record written and made durable, for a change about to be made.
class Journal {
 public:
  // Beside the file at `own_path`, or where that cannot be (a directory that may not be written, a
  // name taken, other hard links to the file, whose names would not find it there), in the user's
  // directory; the record keeps the file's absolute path. Fails, with nothing written, when
  // neither place can hold it.
  static fs::IoResult<Journal> begin(const std::string& own_path, const fs::FileInfo& info, JournalRecord record);

  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&&) = delete;
  ~Journal();
  const fs::File& file() const { return file_; }
  const JournalRecord& record() const { return record_; }
  // Removes the record: its change is durable, or the file is as it was. A record that cannot be
  // removed is cut short, so that nobody finishes a change that was taken back.
  void end();
  // Leaves the record for a later call to finish: the file is neither old nor new.
  void keep() { path_.clear(); }

 private:
  Journal(fs::File file, std::string path, JournalRecord record)
      : file_(std::move(file)), path_(std::move(path)), record_(std::move(record)) {}
  fs::File file_;
  std::string path_;  // empty once ended or kept
  JournalRecord record_;
};

// Removes a record found stale, cutting it short where it cannot be removed.
void remove_record(const std::string& path);

}  // namespace sonitag
