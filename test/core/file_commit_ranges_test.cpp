// A commit writes the blocks that differ, not everything from the first difference on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"
#include "util/file_commit.h"

namespace sonitag {
namespace {

class FileCommitRanges : public ::testing::Test {
 protected:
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

// 64 KiB of "audio" with a size field at the start and a tag at the end, as an MP4 file whose
// `moov` follows the media data.
Bytes layout(uint8_t size_field, size_t tag_length) {
  Bytes bytes(64 * 1024, 'a');
  bytes[0] = size_field;
  bytes.insert(bytes.end(), tag_length, 't');
  return bytes;
}

TEST_F(FileCommitRanges, WritesOnlyTheBlocksThatDiffer) {
  const Bytes old = layout(1, 100);
  for (const Bytes& next : {layout(2, 100), layout(2, 300), layout(2, 10)}) {
    // Bytes changed behind the commit's back in the middle show that the middle is not written.
    Bytes disk = old;
    disk[32 * 1024] = 'X';
    ASSERT_TRUE(commit(old, next, disk).ok());
    Bytes expected = next;
    expected[32 * 1024] = 'X';
    EXPECT_EQ(on_disk(), expected);
  }
}

TEST_F(FileCommitRanges, AFailedWriteLeavesTheFileAsItWas) {
  const Bytes old = layout(1, 100);
  for (const Bytes& next : {layout(2, 300), layout(2, 10)}) {
    ASSERT_FALSE(commit(old, next, old, O_RDONLY).ok());
    EXPECT_EQ(on_disk(), old);
  }
}

}  // namespace
}  // namespace sonitag
