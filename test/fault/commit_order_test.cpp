// The order of a save's file calls, which is what makes each way of committing durable: a
// replacement's new file is written and synced before it takes the old one's name, and the
// directory is synced after; a record of a write in place is synced, with its directory, before the
// file is first written, and the file is synced before the record goes; a move syncs each step's
// slot of the record before the step and the step before the next slot. And without any lock from
// the file system, saves from threads of one process still run one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "save_layouts.h"

namespace sonitag::fault {
namespace {

enum class Role { audio, new_file, record, directory, other };

struct Logged {
  int call;
  Role role;
};

std::vector<Logged> logged_calls(const Shim& shim, const LayoutFile& file) {
  std::vector<Logged> calls;
  for (const Shim::Call& call : shim.log()) {
    Role role = Role::other;
    if (call.path == file.path) role = Role::audio;
    else if (call.path.ends_with(".tmp")) role = Role::new_file;
    else if (call.path.ends_with(".sonitag-journal")) role = Role::record;
    else if (call.call == FAULT_DIRSYNC) role = Role::directory;
    calls.push_back({call.call, role});
  }
  return calls;
}

// The indices of the calls of a kind on a role, in order.
std::vector<size_t> where(const std::vector<Logged>& calls, std::initializer_list<int> kinds, Role role) {
  std::vector<size_t> found;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].role == role && std::find(kinds.begin(), kinds.end(), calls[i].call) != kinds.end()) found.push_back(i);
  }
  return found;
}

constexpr std::initializer_list<int> kWrites = {FAULT_PWRITE, FAULT_WRITE, FAULT_COPY, FAULT_FTRUNCATE, FAULT_FALLOCATE};

class CommitOrder : public ::testing::TestWithParam<SaveLayout> {};

TEST_P(CommitOrder, MakesEachStepDurableBeforeTheNext) {
  Shim shim;
  SONITAG_NEEDS_SHIM(shim);
  const SaveLayout& layout = GetParam();
  LayoutFile file(layout);
  file.prepare();
  ASSERT_EQ(shim.arm(file.path.c_str(), FAULT_PREAD, 0, FAULT_EIO), 0);
  auto saved = layout.save(file.path);
  shim.disarm();
  ASSERT_TRUE(saved.ok()) << saved.error();
  const std::vector<Logged> calls = logged_calls(shim, file);
  const auto audio_writes = where(calls, kWrites, Role::audio);
  const auto audio_syncs = where(calls, {FAULT_FSYNC}, Role::audio);
  const auto record_writes = where(calls, {FAULT_PWRITE}, Role::record);
  const auto record_syncs = where(calls, {FAULT_FSYNC}, Role::record);
  const auto directory_syncs = where(calls, {FAULT_DIRSYNC}, Role::directory);

  if (layout.way == CommitWay::replacement) {
    const auto renames = where(calls, {FAULT_RENAME}, Role::new_file);
    const auto new_writes = where(calls, kWrites, Role::new_file);
    const auto new_syncs = where(calls, {FAULT_FSYNC}, Role::new_file);
    ASSERT_EQ(renames.size(), 1u);
    ASSERT_FALSE(new_syncs.empty());
    EXPECT_TRUE(audio_writes.empty()) << "a replacement wrote the old file";
    EXPECT_LT(new_writes.back(), new_syncs.back()) << "the new file is written after its sync";
    EXPECT_LT(new_syncs.back(), renames.front()) << "the new file takes the name before it is durable";
    ASSERT_FALSE(directory_syncs.empty());
    EXPECT_GT(directory_syncs.back(), renames.front()) << "the directory is not synced after the rename";
    return;
  }
  ASSERT_FALSE(audio_writes.empty());
  ASSERT_FALSE(audio_syncs.empty());
  EXPECT_GT(audio_syncs.back(), audio_writes.back()) << "the file is not synced after its last write";
  if (layout.way == CommitWay::one_page) {
    EXPECT_TRUE(where(calls, {FAULT_CREATE}, Role::record).empty()) << "a write of one page made a record";
    EXPECT_EQ(audio_writes.size(), 1u);
    return;
  }
  const auto created = where(calls, {FAULT_CREATE}, Role::record);
  const auto removed = where(calls, {FAULT_UNLINK}, Role::record);
  ASSERT_EQ(created.size(), 1u);
  ASSERT_EQ(removed.size(), 1u);
  ASSERT_FALSE(record_syncs.empty());
  const size_t first_write = audio_writes.front();
  auto synced_before = [&](const std::vector<size_t>& syncs, size_t at) {
    return std::any_of(syncs.begin(), syncs.end(), [&](size_t sync) { return sync < at; });
  };
  EXPECT_LT(created.front(), first_write);
  EXPECT_TRUE(synced_before(record_syncs, first_write)) << "the file is written before its record is durable";
  EXPECT_TRUE(synced_before(directory_syncs, first_write)) << "the file is written before the record's name is durable";
  EXPECT_LT(audio_syncs.back(), removed.front()) << "the record goes before the file is durable";
  if (layout.way == CommitWay::move) {
    // Each slot is synced before its step writes the file, and each step before the next slot.
    for (size_t write : where(calls, {FAULT_PWRITE}, Role::audio)) {
      auto slot = std::find_if(record_writes.rbegin(), record_writes.rend(), [&](size_t w) { return w < write; });
      ASSERT_NE(slot, record_writes.rend());
      EXPECT_TRUE(std::any_of(record_syncs.begin(), record_syncs.end(), [&](size_t s) { return s > *slot && s < write; }))
          << "a step is written before its slot is durable";
    }
    const auto steps = where(calls, {FAULT_PWRITE}, Role::audio);
    for (size_t i = 1; i < record_writes.size(); ++i) {
      bool step_between = std::any_of(steps.begin(), steps.end(),
                                      [&](size_t w) { return w > record_writes[i - 1] && w < record_writes[i]; });
      if (!step_between) continue;
      EXPECT_TRUE(std::any_of(audio_syncs.begin(), audio_syncs.end(),
                              [&](size_t s) { return s > record_writes[i - 1] && s < record_writes[i]; }))
          << "a slot is written before the step before it is durable";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CommitOrder, ::testing::ValuesIn(save_layouts()), layout_name);

// Holds each saving thread at its first write of the file until the other one gets there too, for
// a short while: where saves of one file run one at a time, the other one never does.
struct Meeting {
  std::string path;
  std::atomic<int> arrived{0};
};

void meet(void* argument, const char* path) {
  auto* meeting = static_cast<Meeting*>(argument);
  thread_local const Meeting* met = nullptr;
  if (path != meeting->path || met == meeting) return;
  met = meeting;
  ++meeting->arrived;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (meeting->arrived < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

TEST(NoFileLocks, SavesFromThreadsOfOneProcessStillRunOneAtATime) {
  Shim shim;
  SONITAG_NEEDS_SHIM(shim);
  ApiAudioTags first = titled("Title A");
  first.album = "Album A";
  SaveLayout layout{"one_page", CommitWay::one_page, "mutagen_v24.mp3", first, nullptr};
  LayoutFile file(layout);
  file.prepare();
  ApiAudioTags title = titled("Title X");
  ApiAudioTags album;
  album.album = "Album Y";
  Meeting meeting{file.path};
  // Every lock call fails as on a file system without locks, where nothing but the lock of the
  // process orders the saves.
  ASSERT_EQ(shim.arm(file.path.c_str(), FAULT_LOCK, -1, FAULT_NOLOCK), 0);
  shim.hook(FAULT_PWRITE, meet, &meeting);
  OpResult<void> results[2];
  std::thread one([&] { results[0] = write_tags(file.path, title); });
  std::thread other([&] { results[1] = write_tags(file.path, album); });
  one.join();
  other.join();
  shim.disarm();
  ASSERT_TRUE(results[0].ok()) << results[0].error();
  ASSERT_TRUE(results[1].ok()) << results[1].error();
  auto read = read_tags(file.path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->title, "Title X");
  EXPECT_EQ(read->album, "Album Y") << "one save was lost: both ran at once";
}

}  // namespace
}  // namespace sonitag::fault
