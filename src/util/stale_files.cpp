#include "util/stale_files.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "util/journal.h"
#include "util/work_files.h"

namespace sonitag {

namespace {

// Whether a save of the file at `path` is under way: its save lock is held, by us or anyone.
bool save_under_way(const std::string& path, const fs::FileInfo* ours) {
  auto info = fs::info_of_path(path);
  if (!info.ok()) return false;
  if (ours && info->same_file(*ours)) return false;  // we hold it, and have made nothing yet
  auto file = fs::open_existing(path, fs::Access::read);
  if (!file.ok()) return true;  // what cannot be looked at is left alone
  auto held = fs::lock_is_held(*file, fs::LockByte::save);
  return !held.ok() || *held;
}

// The files in `names` that one of ours may be for.
std::vector<std::string> files_for(const WorkFileName& work, const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const std::string& name : names) {
    if (work.may_be_for(name) && !parse_work_file_name(name)) files.push_back(name);
  }
  return files;
}

void remove_temporary(const std::string& directory, const std::string& path, const std::vector<std::string>& files,
                      const fs::FileInfo* ours, std::vector<Leftover>& done) {
  auto file = fs::open_existing_not_link(path, fs::Access::read);
  if (!file.ok()) return;
  auto held = fs::lock_is_held(*file, fs::LockByte::save);
  if (!held.ok() || *held) return;
  // The save that makes a new file holds its file's lock from before the new file exists.
  for (const std::string& name : files) {
    if (save_under_way(fs::join_path(directory, name), ours)) return;
  }
  if (fs::remove_file(path).ok()) {
    done.push_back({path, files.empty() ? std::string() : fs::join_path(directory, files.front()),
                    Leftover::Action::removed});
  }
}

void settle_record(const std::string& directory, const std::string& path, const std::vector<std::string>& files,
                   const fs::FileInfo* ours, std::vector<Leftover>& done) {
  if (files.empty()) {
    // The file is no longer here: nothing is left for the record to finish.
    remove_record(path);
    done.push_back({path, std::string(), Leftover::Action::removed});
    return;
  }
  for (const std::string& name : files) {
    const std::string file_path = fs::join_path(directory, name);
    auto opened = open_regular(file_path, fs::Access::read_write);
    if (!opened.ok() || (ours && opened->info.same_file(*ours))) continue;
    auto free = fs::try_lock(opened->file, fs::LockByte::save, fs::LockMode::exclusive);
    if (!free.ok() || !*free) continue;
    auto settled = settle_records(*opened);
    if (settled.ok()) done.insert(done.end(), settled->begin(), settled->end());
  }
}

// The directories this process found holding nothing of ours, with their modification time then.
// Never destroyed: worker threads may still save while the process exits.
class CleanDirectories {
 public:
  static CleanDirectories& instance() {
    static CleanDirectories* directories = new CleanDirectories;
    return *directories;
  }
  bool known(const fs::FileInfo& directory) {
    std::lock_guard lock(mutex_);
    auto found = clean_.find({directory.device, directory.inode});
    return found != clean_.end() && found->second == directory.modified_ns;
  }
  void remember(const fs::FileInfo& directory) {
    std::lock_guard lock(mutex_);
    clean_[{directory.device, directory.inode}] = directory.modified_ns;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<uint64_t, uint64_t>, int64_t> clean_;
};

std::vector<Leftover> clean(const std::string& directory, const fs::FileInfo* ours, bool* found_ours) {
  std::vector<Leftover> done;
  auto names = fs::names_in(directory);
  if (!names.ok()) return done;
  for (const std::string& name : *names) {
    std::optional<WorkFileName> work = parse_work_file_name(name);
    if (!work) continue;
    if (found_ours) *found_ours = true;
    const std::string path = fs::join_path(directory, name);
    const std::vector<std::string> files = files_for(*work, *names);
    if (work->kind == WorkFileName::Kind::temporary) {
      remove_temporary(directory, path, files, ours, done);
    } else {
      settle_record(directory, path, files, ours, done);
    }
  }
  return done;
}

}  // namespace

std::vector<Leftover> clean_directory(const std::string& directory, const fs::FileInfo* ours) {
  return clean(directory, ours, nullptr);
}

SaveDirectory::SaveDirectory(const std::string& directory, const fs::FileInfo& ours) : directory_(directory) {
  auto before = fs::info_of_path(directory);
  if (before.ok() && CleanDirectories::instance().known(*before)) {
    was_clean_ = true;
    return;
  }
  bool found_ours = false;
  clean(directory, &ours, &found_ours);
  // Only a directory that held nothing of ours is clean: a file of a save under way stays, and
  // once that save is killed nothing changes the directory to say so.
  if (before.ok() && !found_ours) {
    CleanDirectories::instance().remember(*before);
    was_clean_ = true;
  }
}

void SaveDirectory::own_files_gone() {
  if (!was_clean_) return;
  auto after = fs::info_of_path(directory_);
  if (after.ok()) CleanDirectories::instance().remember(*after);
}

}  // namespace sonitag
