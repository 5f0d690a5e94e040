// Saves through a disk that fails: with the shim loaded, each call of a save on the file and on a
// new file beside it (read, write, reservation, truncation, copy, sync, rename) fails in turn
// (EIO, ENOSPC, or a short count). A save then either succeeds with the file as a clean save
// leaves it, or rejects with the system's text and leaves the file byte for byte as it was, and
// nothing else in its directory. Never anything in between. Files with a second hard link are
// saved without a new file, by moving their bytes in place, and are held to the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "shim_support.h"
#include "test_support.h"
#include "util/operations.h"

namespace sonitag {
namespace {

using fault::os_text;
using fault::Shim;

struct Operation {
  const char* name;
  std::function<OpResult<void>(const std::string&)> run;
  // The messages when reading the tags fails with the error number given: the saves report the
  // step that failed, the cover write the system's text.
  std::function<std::vector<std::string>(int)> read_failures;
  std::string write_prefix;  // before the system's text when changing the file fails
};

Bytes cover() { return test::read_file(test::fixture("cover_big.png")); }

std::vector<std::string> step_failures(int) { return {"Failed to guess file type", "Failed to read audio file"}; }

std::vector<Operation> operations() {
  ApiAudioTags grow;
  grow.title = "A title long enough to move the audio";
  grow.image = ApiImage{cover(), std::nullopt, std::nullopt};
  return {
      {"writeTags", [grow](const std::string& p) { return write_tags(p, grow); }, step_failures,
       "Failed to write audio to buffer: "},
      {"clearTags", [](const std::string& p) { return clear_tags(p); }, step_failures, "Failed to write audio file: "},
      {"writeCoverImageToFile", [](const std::string& p) { return write_cover_image_to_file(p, cover()); },
       [](int number) { return std::vector<std::string>{"Failed to read file: " + os_text(number)}; },
       "Failed to write file: "},
  };
}

constexpr fault_call kCalls[] = {FAULT_PREAD, FAULT_PWRITE, FAULT_WRITE, FAULT_FALLOCATE, FAULT_FTRUNCATE,
                                 FAULT_COPY,  FAULT_FSYNC,  FAULT_RENAME, FAULT_CREATE};
constexpr fault_kind kKinds[] = {FAULT_EIO, FAULT_ENOSPC, FAULT_SHORT};
constexpr const char* kKindNames[] = {"EIO", "ENOSPC", "short count"};

struct Layout {
  std::string fixture;
  bool hard_linked;  // a second link, in another directory, keeps the file from being replaced
};

class FaultedSave : public ::testing::TestWithParam<Layout> {};

TEST_P(FaultedSave, EveryCallFailsInTurn) {
  Shim shim;
  SONITAG_NEEDS_SHIM(shim);
  const Bytes before = test::read_file(test::fixture(GetParam().fixture));
  test::TempDir dir, elsewhere;
  const std::string path = dir.file("audio");
  const std::string dir_path = std::filesystem::path(path).parent_path().string();
  auto prepare = [&] {
    test::write_file(path, before);
    if (!GetParam().hard_linked) return;
    std::filesystem::remove(elsewhere.file("link"));
    std::filesystem::create_hard_link(path, elsewhere.file("link"));
  };

  for (const Operation& op : operations()) {
    // A clean save, counted: what the file becomes, and how many calls of each kind it takes.
    prepare();
    ASSERT_EQ(shim.arm(path.c_str(), FAULT_PREAD, 0, FAULT_EIO), 0);
    auto clean = op.run(path);
    long counts[FAULT_CALL_COUNT];
    for (fault_call call : kCalls) counts[call] = shim.count(call);
    shim.disarm();
    ASSERT_TRUE(clean.ok()) << op.name << ": " << clean.error();
    const Bytes after = test::read_file(path);
    ASSERT_GT(counts[FAULT_PREAD], 0) << op.name << ": the shim saw no read";
    if (after != before) {
      ASSERT_GT(counts[FAULT_PWRITE] + counts[FAULT_COPY], 0) << op.name << ": the shim saw no write";
    }
    if (GetParam().hard_linked) {
      EXPECT_EQ(counts[FAULT_RENAME], 0) << op.name << ": a file with two links was replaced";
    }

    for (fault_call call : kCalls) {
      for (long nth = 1; nth <= counts[call]; ++nth) {
        for (fault_kind kind : kKinds) {
          std::string what = std::string(op.name) + ", " + fault::call_name(call) + " " + std::to_string(nth) + " of " +
                             std::to_string(counts[call]) + ", " + kKindNames[kind];
          prepare();
          ASSERT_EQ(shim.arm(path.c_str(), call, nth, kind), 0);
          auto result = op.run(path);
          shim.disarm();
          const Bytes now = test::read_file(path);
          EXPECT_EQ(test::names_in(dir_path), std::vector<std::string>{"audio"}) << what << ": a file was left behind";
          bool moves_bytes = call == FAULT_PREAD || call == FAULT_PWRITE || call == FAULT_WRITE || call == FAULT_COPY;
          if (kind == FAULT_SHORT && moves_bytes) {
            // A short count is no error: the rest is asked for again.
            EXPECT_TRUE(result.ok()) << what << ": " << result.error();
            EXPECT_TRUE(now == after) << what << ": the file is not as a clean save leaves it";
            continue;
          }
          if (kind == FAULT_SHORT) continue;
          ASSERT_FALSE(result.ok()) << what << ": the save reported success";
          int number = kind == FAULT_ENOSPC ? ENOSPC : EIO;
          std::vector<std::string> expected = op.read_failures(number);
          expected.push_back(op.write_prefix + os_text(number));
          EXPECT_NE(std::find(expected.begin(), expected.end(), result.error()), expected.end())
              << what << ": " << result.error();
          EXPECT_EQ(result.error().reason, kind == FAULT_ENOSPC ? FailureReason::sys_ENOSPC : FailureReason::sys_EIO)
              << what << ": the reason is " << reason_name(result.error().reason);
          EXPECT_TRUE(now == before) << what << ": the file changed (" << now.size() << " bytes, was " << before.size()
                                     << ")";
        }
      }
    }
  }
}

// Files that grow, shrink, or change in place, of every layout a save rewrites differently.
std::vector<Layout> layouts() {
  std::vector<Layout> all;
  for (const char* name : {"plain.mp3", "mutagen_v24.mp3", "flac_mutagen.flac", "m4a_moov_end.m4a", "m4a_faststart.m4a",
                           "ffmpeg_info.wav", "sox_comt_mutagen.aiff", "vorbis_oggenc.ogg", "wavpack_tagged.wv"}) {
    all.push_back({name, false});
  }
  for (const char* name : {"mutagen_v24.mp3", "m4a_faststart.m4a", "vorbis_oggenc.ogg"}) all.push_back({name, true});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FaultedSave, ::testing::ValuesIn(layouts()), [](const auto& info) {
  std::string name = info.param.fixture + (info.param.hard_linked ? "_hard_linked" : "");
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace sonitag
