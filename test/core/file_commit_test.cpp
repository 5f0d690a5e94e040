#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"
#include "util/file_commit.h"

namespace sonitag {
namespace {

using test::bytes_of;

class FileCommit : public ::testing::Test {
 protected:
  // Commits `next` over a file that holds `on_disk`, believed to hold `old`.
  Expected<void, IoError> commit(const Bytes& old, const Bytes& next, const Bytes& on_disk, int flags = O_RDWR) {
    test::write_file(path_, on_disk);
    int fd = open(path_.c_str(), flags);
    auto result = commit_file(fd, old, next);
    close(fd);
    return result;
  }
  Bytes on_disk() const { return test::read_file(path_); }

  test::TempDir dir_;
  std::string path_ = dir_.file("audio.bin");
};

TEST_F(FileCommit, GrowsAndShrinksTheFile) {
  const Bytes old = bytes_of("ID3 tag, then audio");
  for (const Bytes& next : {bytes_of("ID3 longer tag, then audio"), bytes_of("ID3 tag"), bytes_of("X"), Bytes{}}) {
    ASSERT_TRUE(commit(old, next, old).ok());
    EXPECT_EQ(on_disk(), next);
  }
}

// Bytes outside the changed range are not written: a byte changed behind the commit's back there
// stays as it is on disk.
TEST_F(FileCommit, WritesOnlyTheRangeThatDiffers) {
  const Bytes old = bytes_of("head-middle-tail");
  ASSERT_TRUE(commit(old, bytes_of("head-MIDDLE-tail"), bytes_of("HEAD-middle-TAIL")).ok());
  EXPECT_EQ(on_disk(), bytes_of("HEAD-MIDDLE-TAIL"));

  // A longer file is written from the first difference to its end.
  ASSERT_TRUE(commit(old, bytes_of("head-middle-tail+more"), bytes_of("HEAD-middle-tail")).ok());
  EXPECT_EQ(on_disk(), bytes_of("HEAD-middle-tail+more"));

  ASSERT_TRUE(commit(old, old, bytes_of("untouched-by-us!")).ok());
  EXPECT_EQ(on_disk(), bytes_of("untouched-by-us!"));
}

TEST_F(FileCommit, AFailedWriteLeavesTheFileAsItWas) {
  const Bytes old = bytes_of("original content");
  auto result = commit(old, bytes_of("original content, grown"), old, O_RDONLY);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "Bad file descriptor (os error 9)");
  EXPECT_EQ(on_disk(), old);
}

// 64 KiB of "audio" with a size field at the start and a tag at the end, as an MP4 file whose
// `moov` follows the media data.
Bytes moov_last_layout(uint8_t size_field, size_t tag_length) {
  Bytes bytes(64 * 1024 + tag_length, 'a');
  bytes[0] = size_field;
  std::fill(bytes.end() - static_cast<std::ptrdiff_t>(tag_length), bytes.end(), 't');
  return bytes;
}

// Only the blocks that differ are written, not everything from the first difference on: a byte
// changed behind the commit's back in the middle stays as it is.
TEST_F(FileCommit, WritesOnlyTheBlocksThatDiffer) {
  const Bytes old = moov_last_layout(1, 100);
  for (const Bytes& next : {moov_last_layout(2, 100), moov_last_layout(2, 300), moov_last_layout(2, 10)}) {
    Bytes disk = old;
    disk[32 * 1024] = 'X';
    ASSERT_TRUE(commit(old, next, disk).ok());
    Bytes expected = next;
    expected[32 * 1024] = 'X';
    EXPECT_EQ(on_disk(), expected);
  }
}

TEST_F(FileCommit, AFailedWriteOfSeveralBlocksLeavesTheFileAsItWas) {
  const Bytes old = moov_last_layout(1, 100);
  for (const Bytes& next : {moov_last_layout(2, 300), moov_last_layout(2, 10)}) {
    ASSERT_FALSE(commit(old, next, old, O_RDONLY).ok());
    EXPECT_EQ(on_disk(), old);
  }
}

TEST_F(FileCommit, RefusesToBeginOnceTheProcessIsExiting) {
  const Bytes old = bytes_of("before");
  test::write_file(path_, old);
  EXPECT_EXIT(
      {
        finish_commits_for_exit();
        int fd = open(path_.c_str(), O_RDWR);
        bool refused = !commit_file(fd, old, bytes_of("after")).ok();
        _exit(refused && test::read_file(path_) == old ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sonitag
