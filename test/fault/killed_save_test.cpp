// Saves ended at each call they make, as a kill would end them: before the call, and halfway
// through a write. The first call on the file afterwards sees the old file or the new one, byte for
// byte, and leaves no record of the save; the next save in the directory leaves nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "save_layouts.h"
#include "util/recover_operation.h"

namespace sonitag::fault {
namespace {

constexpr fault_call kKillPoints[] = {FAULT_PWRITE, FAULT_WRITE,  FAULT_FALLOCATE, FAULT_FTRUNCATE, FAULT_COPY,
                                      FAULT_FSYNC,  FAULT_RENAME, FAULT_DIRSYNC,   FAULT_CREATE,    FAULT_UNLINK};

bool moves_bytes(fault_call call) { return call == FAULT_PWRITE || call == FAULT_WRITE || call == FAULT_COPY; }

// Runs the save in a child process that the shim ends at call `nth` of kind `call`.
int killed_save(const SaveLayout& layout, const std::string& path, fault_call call, long nth, fault_kind kind) {
  pid_t child = fork();
  if (child == 0) {
    Shim shim;
    shim.arm(path.c_str(), call, nth, kind);
    _exit(layout.save(path).ok() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The records of a save left in the user's state directory: there must be none.
std::vector<std::string> user_records() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string directory = std::string(state ? state : "") + "/sonitag/journals";
  if (!state || !std::filesystem::exists(directory)) return {};
  return test::names_in(directory);
}

class KilledSave : public ::testing::TestWithParam<SaveLayout> {};

TEST_P(KilledSave, AtEachCallLeavesTheOldFileOrTheNew) {
  Shim shim;
  SONITAG_NEEDS_SHIM(shim);
  const SaveLayout& layout = GetParam();
  LayoutFile file(layout);
  ASSERT_FALSE(file.before().empty());

  file.prepare();
  ASSERT_EQ(shim.arm(file.path.c_str(), FAULT_PREAD, 0, FAULT_EIO), 0);
  auto clean = layout.save(file.path);
  long counts[FAULT_CALL_COUNT];
  for (int call = 0; call < FAULT_CALL_COUNT; ++call) counts[call] = shim.count(call);
  shim.disarm();
  ASSERT_TRUE(clean.ok()) << clean.error();
  const Bytes after = test::read_file(file.path);

  int halfway = 0;
  for (fault_call call : kKillPoints) {
    for (long nth = 1; nth <= counts[call]; ++nth) {
      for (fault_kind kind : {FAULT_EXIT, FAULT_TORN}) {
        if (kind == FAULT_TORN && !moves_bytes(call)) continue;
        const std::string what = std::string(layout.name) + ", killed " + (kind == FAULT_TORN ? "halfway through " : "at ") +
                                 call_name(call) + " " + std::to_string(nth) + " of " + std::to_string(counts[call]);
        file.prepare();
        EXPECT_EQ(killed_save(layout, file.path, call, nth, kind), FAULT_EXIT_STATUS) << what << ": not killed";
        const Bytes left = test::read_file(file.path);
        if (left != file.before() && left != after) ++halfway;

        auto read = read_tags(file.path);
        ASSERT_TRUE(read.ok()) << what << ": " << read.error();
        const Bytes now = test::read_file(file.path);
        EXPECT_TRUE(now == file.before() || now == after) << what << ": the file is neither old nor new";
        for (const std::string& name : test::names_in(file.directory())) {
          EXPECT_TRUE(name == "audio" || name.ends_with(".tmp")) << what << ": " << name << " was left";
        }
        EXPECT_EQ(user_records(), std::vector<std::string>{}) << what;

        ASSERT_TRUE(layout.save(file.path).ok()) << what << ": the next save";
        EXPECT_EQ(test::names_in(file.directory()), std::vector<std::string>{"audio"}) << what << ": after the next save";
      }
    }
  }
  // The layouts that write the file in place have kills that leave it halfway, for the record.
  if (layout.way == CommitWay::record || layout.way == CommitWay::move) {
    EXPECT_GT(halfway, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, KilledSave, ::testing::ValuesIn(save_layouts()), layout_name);

// recover finishes the change of a save killed before it synced the file, given the file or its
// folder, whether the record is beside the file or, for a file with another hard link, in the
// user's directory.
TEST(RecoverAfterAKill, FinishesTheChangeGivenTheFileOrItsFolder) {
  Shim shim;
  SONITAG_NEEDS_SHIM(shim);
  for (const SaveLayout& layout : save_layouts()) {
    if (layout.way != CommitWay::record && layout.way != CommitWay::move) continue;
    LayoutFile file(layout);
    file.prepare();
    ASSERT_EQ(shim.arm(file.path.c_str(), FAULT_PREAD, 0, FAULT_EIO), 0);
    ASSERT_TRUE(layout.save(file.path).ok());
    long first_sync = 0;  // the first sync of the file itself, counted among all syncs
    for (const Shim::Call& call : shim.log()) {
      if (call.call != FAULT_FSYNC) continue;
      ++first_sync;
      if (call.path == file.path) break;
    }
    shim.disarm();
    const Bytes after = test::read_file(file.path);
    for (const std::string& given : {file.path, file.directory()}) {
      const std::string what = std::string(layout.name) + ", recover " + given;
      file.prepare();
      EXPECT_EQ(killed_save(layout, file.path, FAULT_FSYNC, first_sync, FAULT_EXIT), FAULT_EXIT_STATUS) << what;
      auto recovered = recover(given);
      ASSERT_TRUE(recovered.ok()) << what << ": " << recovered.error();
      ASSERT_EQ(recovered->size(), 1u) << what;
      EXPECT_EQ(recovered->front().action, "finished") << what;
      EXPECT_EQ(recovered->front().file, file.path) << what;
      EXPECT_EQ(test::read_file(file.path), after) << what;
      EXPECT_EQ(user_records(), std::vector<std::string>{}) << what;
      EXPECT_TRUE(recover(given)->empty()) << what << ": a second time";
    }
  }
}

}  // namespace
}  // namespace sonitag::fault
