// Saves through a disk that fails: with the shim loaded, each pread, pwrite, fallocate and
// ftruncate of the file fails in turn (EIO, ENOSPC, or a short count). A save then either
// succeeds with the file as a clean save leaves it, or rejects with the system's text and leaves
// the file byte for byte as it was. Never anything in between.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "fault_shim.h"
#include "test_support.h"
#include "util/operations.h"

namespace sonitag {
namespace {

struct Shim {
  fault_arm_fn arm = reinterpret_cast<fault_arm_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_arm"));
  fault_disarm_fn disarm = reinterpret_cast<fault_disarm_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_disarm"));
  fault_count_fn count = reinterpret_cast<fault_count_fn>(dlsym(RTLD_DEFAULT, "sonitag_fault_count"));
  bool loaded() const { return arm && disarm && count; }
};

std::string os_text(int number) { return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")"; }

struct Operation {
  const char* name;
  std::function<OpResult<void>(const std::string&)> run;
  // The message when reading the file fails with the error number given: the saves report it as
  // the identification of the file failing, the cover write with the system's text.
  std::function<std::string(int)> read_failure;
  std::string write_prefix;  // before the system's text when changing the file fails
};

Bytes cover() { return test::read_file(test::fixture("cover_big.png")); }

std::vector<Operation> operations() {
  ApiAudioTags grow;
  grow.title = "A title long enough to move the audio";
  grow.image = ApiImage{cover(), std::nullopt, std::nullopt};
  return {
      {"writeTags", [grow](const std::string& p) { return write_tags(p, grow); },
       [](int) { return std::string("Failed to guess file type"); }, "Failed to write audio to buffer: "},
      {"clearTags", [](const std::string& p) { return clear_tags(p); },
       [](int) { return std::string("Failed to guess file type"); }, "Failed to write audio file: "},
      {"writeCoverImageToFile", [](const std::string& p) { return write_cover_image_to_file(p, cover()); },
       [](int number) { return "Failed to read file: " + os_text(number); }, "Failed to write file: "},
  };
}

constexpr fault_call kCalls[] = {FAULT_PREAD, FAULT_PWRITE, FAULT_WRITE, FAULT_FALLOCATE, FAULT_FTRUNCATE};
constexpr const char* kCallNames[] = {"pread", "pwrite", "write", "fallocate", "ftruncate"};
constexpr fault_kind kKinds[] = {FAULT_EIO, FAULT_ENOSPC, FAULT_SHORT};
constexpr const char* kKindNames[] = {"EIO", "ENOSPC", "short count"};

class FaultedSave : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultedSave, EveryCallFailsInTurn) {
  Shim shim;
  if (!shim.loaded()) GTEST_SKIP() << "the fault shim is not loaded: run with LD_PRELOAD=libsonitag_fault.so";
  const Bytes before = test::read_file(test::fixture(GetParam()));
  test::TempDir dir;
  const std::string path = dir.file("audio");

  for (const Operation& op : operations()) {
    // A clean save, counted: what the file becomes, and how many calls of each kind it takes.
    test::write_file(path, before);
    ASSERT_EQ(shim.arm(path.c_str(), FAULT_PREAD, 0, FAULT_EIO), 0);
    auto clean = op.run(path);
    long counts[FAULT_CALL_COUNT];
    for (fault_call call : kCalls) counts[call] = shim.count(call);
    shim.disarm();
    ASSERT_TRUE(clean.ok()) << op.name << ": " << clean.error();
    const Bytes after = test::read_file(path);
    ASSERT_GT(counts[FAULT_PREAD], 0) << op.name << ": the shim saw no read";
    // What the commit must have done, so that the faults below meet every step of it.
    bool cut_only = after.size() < before.size() && std::equal(after.begin(), after.end(), before.begin());
    if (after != before && !cut_only) {
      ASSERT_GT(counts[FAULT_PWRITE], 0) << op.name << ": the shim saw no write";
    }
    if (after.size() > before.size()) {
      ASSERT_GT(counts[FAULT_FALLOCATE], 0) << op.name << ": no space was reserved";
    }
    if (after.size() < before.size()) {
      ASSERT_GT(counts[FAULT_FTRUNCATE], 0) << op.name << ": the file was not cut";
    }

    for (fault_call call : kCalls) {
      for (long nth = 1; nth <= counts[call]; ++nth) {
        for (fault_kind kind : kKinds) {
          std::string what = std::string(op.name) + ", " + kCallNames[call] + " " + std::to_string(nth) + " of " +
                             std::to_string(counts[call]) + ", " + kKindNames[kind];
          test::write_file(path, before);
          ASSERT_EQ(shim.arm(path.c_str(), call, nth, kind), 0);
          auto result = op.run(path);
          shim.disarm();
          const Bytes now = test::read_file(path);
          bool moves_bytes = call == FAULT_PREAD || call == FAULT_PWRITE || call == FAULT_WRITE;
          if (kind == FAULT_SHORT && moves_bytes) {
            // A short count is no error: the rest is asked for again.
            EXPECT_TRUE(result.ok()) << what << ": " << result.error();
            EXPECT_TRUE(now == after) << what << ": the file is not as a clean save leaves it";
            continue;
          }
          if (kind == FAULT_SHORT) continue;
          ASSERT_FALSE(result.ok()) << what << ": the save reported success";
          int number = kind == FAULT_ENOSPC ? ENOSPC : EIO;
          std::string expected = call == FAULT_PREAD ? op.read_failure(number) : op.write_prefix + os_text(number);
          EXPECT_EQ(result.error(), expected) << what;
          EXPECT_TRUE(now == before) << what << ": the file changed (" << now.size() << " bytes, was " << before.size()
                                     << ")";
        }
      }
    }
  }
}

// Files that grow, shrink, or change in place, of every layout a save rewrites differently.
INSTANTIATE_TEST_SUITE_P(Fixtures, FaultedSave,
                         ::testing::Values("plain.mp3", "mutagen_v24.mp3", "flac_mutagen.flac", "m4a_moov_end.m4a",
                                           "m4a_faststart.m4a", "ffmpeg_info.wav", "sox_comt_mutagen.aiff",
                                           "vorbis_oggenc.ogg", "wavpack_tagged.wv"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace sonitag
