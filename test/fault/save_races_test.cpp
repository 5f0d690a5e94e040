// Another program changes the file while a save runs, just before the save changes it: it renames
// another file onto the path, appends to the file, cuts it short or removes it. The save begins
// again on what the path names then, or fails; no file and no byte of another program is lost, and
// a removed file is not brought back. Bytes appended while a save writes in place are kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "save_layouts.h"
#include "util/locked_file.h"

namespace sonitag::fault {
namespace {

// The change another program makes, run once, where the save last looks at the file before it
// changes it (the save's change-check hook).
struct Race {
  const char* name;
  std::function<void(const std::string& path, const Bytes& before)> change;
};

void append(const std::string& path, const Bytes& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

const Bytes kAppended(5000, 0x55);

std::vector<Race> races() {
  return {
      {"another file renamed onto the path",
       [](const std::string& path, const Bytes& before) {
         Bytes incoming = before;
         incoming.insert(incoming.end(), kAppended.begin(), kAppended.end());
         test::write_file(path + ".incoming", incoming);
         ASSERT_EQ(rename((path + ".incoming").c_str(), path.c_str()), 0);
       }},
      {"bytes appended", [](const std::string& path, const Bytes&) { append(path, kAppended); }},
      {"cut short", [](const std::string& path, const Bytes& before) { ASSERT_EQ(truncate(path.c_str(), before.size() / 2), 0); }},
      {"removed", [](const std::string& path, const Bytes&) { ASSERT_EQ(unlink(path.c_str()), 0); }},
  };
}

struct HookState {
  const Race* race;
  const Bytes* before;
  std::string path;
  int checks = 0;
};

void run_race(void* argument, const std::string&) {
  auto* state = static_cast<HookState*>(argument);
  if (++state->checks == 1) state->race->change(state->path, *state->before);
}

// What the save makes of `bytes` when nothing races it, or nothing when it fails.
std::optional<Bytes> saved_alone(const SaveLayout& layout, const Bytes& bytes) {
  test::TempDir dir;
  const std::string path = dir.file("audio");
  test::write_file(path, bytes);
  if (!layout.save(path).ok()) return std::nullopt;
  return test::read_file(path);
}

class RacedSave : public ::testing::TestWithParam<SaveLayout> {};

TEST_P(RacedSave, BeginsAgainOnWhatThePathNamesOrFails) {
  const SaveLayout& layout = GetParam();
  LayoutFile file(layout);
  for (const Race& race : races()) {
    const std::string what = std::string(layout.name) + ", " + race.name;
    file.prepare();
    HookState state{&race, &file.before(), file.path};
    set_change_check_hook(run_race, &state);
    auto result = layout.save(file.path);
    set_change_check_hook(nullptr, nullptr);
    ASSERT_GE(state.checks, 1) << what << ": the race did not run";
    EXPECT_EQ(test::names_in(file.directory()), std::vector<std::string>(race.name == races()[3].name ? 0 : 1, "audio"))
        << what << ": files were left, or a removed file came back";
    if (race.name == races()[3].name) {
      ASSERT_FALSE(result.ok()) << what;
      EXPECT_EQ(result.error(), "Failed to open file: " + os_text(ENOENT)) << what;
      continue;
    }
    // What the other program made of the file, and what the save makes of that.
    Bytes changed = file.before();
    if (race.name == races()[2].name) {
      changed.resize(changed.size() / 2);
    } else {
      changed.insert(changed.end(), kAppended.begin(), kAppended.end());
    }
    const Bytes now = test::read_file(file.path);
    if (result.ok()) {
      EXPECT_EQ(std::optional(now), saved_alone(layout, changed)) << what << ": not saved over what the path named";
    } else {
      EXPECT_EQ(now, changed) << what << ": a failed save changed the file (" << result.error() << ")";
    }
  }
}

// Bytes appended while a save writes the file in place, after it has written its bytes and before
// it makes them durable (and cuts off what a shorter tag leaves), stay at the end of the file, and
// the save fails.
struct AppendState {
  std::string path;
  bool appended = false;
};

void append_once(void* argument, const char* path) {
  auto* state = static_cast<AppendState*>(argument);
  if (state->appended || path != state->path) return;
  state->appended = true;
  append(state->path, kAppended);
}

TEST(RacedSaveInPlace, BytesAppendedWhileTheFileIsWrittenStay) {
  Shim shim;
  SONITAG_NEEDS_SHIM(shim);
  for (const SaveLayout& layout : save_layouts()) {
    if (layout.way != CommitWay::record && layout.way != CommitWay::one_page) continue;
    LayoutFile file(layout);
    file.prepare();
    AppendState state{file.path};
    ASSERT_EQ(shim.arm(file.path.c_str(), FAULT_PREAD, 0, FAULT_EIO), 0);
    shim.hook(FAULT_FSYNC, append_once, &state);
    auto result = layout.save(file.path);
    shim.disarm();
    ASSERT_TRUE(state.appended) << layout.name;
    ASSERT_FALSE(result.ok()) << layout.name;
    EXPECT_EQ(result.error(), "Failed to write audio to buffer: another program wrote to the end of the file during the save");
    EXPECT_EQ(result.error().reason, FailureReason::CHANGED_DURING_SAVE);
    const Bytes now = test::read_file(file.path);
    ASSERT_GE(now.size(), kAppended.size());
    EXPECT_TRUE(std::equal(kAppended.begin(), kAppended.end(), now.end() - static_cast<std::ptrdiff_t>(kAppended.size())))
        << layout.name << ": the appended bytes were cut off";
    EXPECT_EQ(test::names_in(file.directory()), std::vector<std::string>{"audio"}) << layout.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RacedSave, ::testing::ValuesIn(save_layouts()), layout_name);

}  // namespace
}  // namespace sonitag::fault
