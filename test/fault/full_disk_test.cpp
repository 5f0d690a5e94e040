// A real full disk: a small tmpfs that scripts/full_disk.sh mounts and names in
// SONITAG_FULL_DISK_DIR. A save that needs room (a tag that grows, or a new file for a save that
// moves the audio) fails and leaves the file as it was; one that changes bytes in place still
// succeeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "test_support.h"
#include "util/operations.h"

namespace sonitag {
namespace {

const std::string kNoSpace = "No space left on device (os error 28)";

// Writes a file until the file system has no room left; returns false if it never filled.
bool fill(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  Bytes block(4096, 0x55);
  bool full = false;
  for (int i = 0; i < 1 << 20 && !full; ++i) {
    ssize_t put = write(fd, block.data(), block.size());
    if (put < 0 && errno == ENOSPC) full = true;
    if (put >= 0 && static_cast<size_t>(put) < block.size()) block.resize(block.size() - static_cast<size_t>(put));
    if (block.empty()) block.assign(1, 0x55);
  }
  close(fd);
  return full;
}

TEST(FullDisk, SavesThatNeedRoomFailAndLeaveTheFile) {
  const char* dir = std::getenv("SONITAG_FULL_DISK_DIR");
  if (!dir) GTEST_SKIP() << "no small file system mounted: scripts/full_disk.sh runs this test on one";
  const std::string path = std::string(dir) + "/audio.mp3";
  const std::string filler = std::string(dir) + "/filler";
  const Bytes cover = test::read_file(test::fixture("cover_big.png"));
  test::write_file(path, test::read_file(test::fixture("mutagen_v24.mp3")));
  // Saved once while there is room, so that the tag has the layout of our saves.
  ApiAudioTags titled;
  titled.title = "Before";
  ASSERT_TRUE(write_tags(path, titled).ok());
  const Bytes before = test::read_file(path);
  ASSERT_TRUE(fill(filler)) << "the file system did not fill";

  ApiAudioTags record;
  record.image = ApiImage{cover, std::nullopt, std::nullopt};
  auto written = write_tags(path, record);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Failed to write audio to buffer: " + kNoSpace);
  EXPECT_EQ(test::read_file(path), before);

  auto covered = write_cover_image_to_file(path, cover);
  ASSERT_FALSE(covered.ok());
  EXPECT_EQ(covered.error(), "Failed to write file: " + kNoSpace);
  EXPECT_EQ(test::read_file(path), before);

  // Clearing moves the audio: the new file needs room as well.
  auto cleared = clear_tags(path);
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error(), "Failed to write audio file: " + kNoSpace);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);

  // A title of the same length is written where the old one is.
  titled.title = "Behind";
  auto retitled = write_tags(path, titled);
  ASSERT_TRUE(retitled.ok()) << retitled.error();
  EXPECT_EQ(read_tags(path)->title, titled.title);

  std::filesystem::remove(filler);
  ASSERT_TRUE(write_tags(path, record).ok());
  auto cover_back = read_cover_image_from_file(path);
  ASSERT_TRUE(cover_back.ok() && *cover_back);
  EXPECT_EQ(**cover_back, cover);
}

}  // namespace
}  // namespace sonitag
