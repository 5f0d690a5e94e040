// Committing an edit to a file: in place when nothing moves (through a record when more than one
// page changes), by replacement when the audio moves, by moving bytes in place where a replacement
// would lose a hard link. Every way leaves nothing of its own beside the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"
#include "util/commit_gate.h"
#include "util/file_commit.h"
#include "util/file_source.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::numbered;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

class FileCommit : public ::testing::Test {
 protected:
  // Commits `edit` of the content at `path` through the lock, as a save does.
  fs::IoResult<void> commit_edit(const Edit& edit, const std::string& path) {
    auto locked = open_locked(path);
    EXPECT_TRUE(locked.ok());
    if (!locked.ok()) return fail(locked.error().io);
    FileSource source(locked->opened.file, locked->opened.info.size);
    SONITAG_ASSIGN(CommitOutcome outcome, commit(*locked, source, edit));
    EXPECT_EQ(outcome, CommitOutcome::committed);
    return {};
  }
  fs::IoResult<void> commit_edit(const Edit& edit) { return commit_edit(edit, path_); }

  // What the edit makes of `old`.
  static Bytes applied(const Edit& edit, const Bytes& old) {
    SpanSource source(old);
    return *edit.apply(source);
  }

  std::string dir_path() const { return std::filesystem::path(path_).parent_path().string(); }

  test::TempDir dir_;
  std::string path_ = dir_.file("audio.bin");
};

// Edits of a 3 MiB file: each moves, removes or adds ranges in a way of its own. Moves cross the
// parts the file is moved in.
std::vector<Edit> moving_edits(uint64_t size) {
  std::vector<Edit> edits;
  edits.push_back(Edit::splice(size, 0, 100, Bytes(5000, 'g')));     // a tag at the start grows
  edits.push_back(Edit::splice(size, 0, 70000, Bytes(10, 's')));     // and shrinks
  edits.push_back(Edit::splice(size, 10, 0, Bytes(1, 'x')));         // one byte in: everything moves by one
  Edit both(size);                                                   // one tag goes, one at the end grows
  both.keep(0, 10);
  both.keep(2000, size - 2000 - 300);
  both.add(Bytes(9000, 'e'));
  edits.push_back(std::move(both));
  Edit out_and_in(size);                                             // ranges that move both ways
  out_and_in.add(Bytes(300, 'a'));
  out_and_in.keep(0, 1 << 20);
  out_and_in.keep((1 << 20) + 5000, size - (1 << 20) - 5000);
  edits.push_back(std::move(out_and_in));
  return edits;
}

// Changes that keep the audio where it is are written in place; when they touch more than one page
// (near each other or far apart), or shrink the file, through a record, which is gone afterwards.
TEST_F(FileCommit, ChangesBytesInPlaceWhenNothingMoves) {
  const Bytes old = numbered(3 << 20);
  Edit far_apart(old.size());
  far_apart.keep(0, 4);
  far_apart.add(bytes_of("SIZE"));
  far_apart.keep(8, old.size() - 108);
  far_apart.add(Bytes(100, 't'));
  const struct {
    const char* what;
    Edit edit;
  } rows[] = {
      {"a tag rewritten in its room", Edit::splice(old.size(), 1000, 20, bytes_of("twenty new bytes...."))},
      {"a tag at the end grows within its page", Edit::splice(old.size(), old.size() - 100, 100, Bytes(700, 't'))},
      {"two pages far apart", std::move(far_apart)},
      {"across a page", Edit::splice(old.size(), 4090, 10, Bytes(10, 'x'))},
      {"a tag at the end grows into the next page", Edit::splice(old.size(), old.size() - 100, 100, Bytes(200, 't'))},
      {"a tag at the end grows by a MiB", Edit::splice(old.size(), old.size() - 100, 100, numbered(1 << 20))},
      {"a tag at the end shrinks", Edit::splice(old.size(), old.size() - 200, 200, Bytes(50, 'e'))},
      {"a tag at the end goes", Edit::splice(old.size(), old.size() - 9000, 9000, {})},
  };
  for (const auto& row : rows) {
    test::write_file(path_, old);
    const ino_t inode = stat_of(path_).st_ino;
    ASSERT_TRUE(commit_edit(row.edit).ok()) << row.what;
    EXPECT_EQ(test::read_file(path_), applied(row.edit, old)) << row.what;
    EXPECT_EQ(stat_of(path_).st_ino, inode) << row.what << ": the file was replaced";
    EXPECT_EQ(test::names_in(dir_path()), std::vector<std::string>{"audio.bin"}) << row.what;
  }
}

TEST_F(FileCommit, ReplacesTheFileWhenTheAudioMoves) {
  const Bytes old = numbered(3 << 20);
  for (const Edit& edit : moving_edits(old.size())) {
    test::write_file(path_, old);
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    const std::vector<std::string> before = test::names_in(dir_path());
    const ino_t inode = stat_of(path_).st_ino;
    ASSERT_TRUE(commit_edit(edit).ok());
    EXPECT_EQ(test::read_file(path_), applied(edit, old));
    struct stat now = stat_of(path_);
    EXPECT_NE(now.st_ino, inode);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(test::names_in(dir_path()), before) << "a new file was left in the directory";
  }
}

// A file with another hard link keeps its inode, so both names see the saved file.
TEST_F(FileCommit, MovesTheBytesInPlaceForAFileWithTwoLinks) {
  const Bytes old = numbered(3 << 20);
  const std::string other = dir_.file("other name.bin");
  for (const Edit& edit : moving_edits(old.size())) {
    test::write_file(path_, old);
    std::filesystem::remove(other);
    ASSERT_EQ(link(path_.c_str(), other.c_str()), 0);
    const ino_t inode = stat_of(path_).st_ino;
    ASSERT_TRUE(commit_edit(edit).ok());
    EXPECT_EQ(test::read_file(path_), applied(edit, old));
    EXPECT_EQ(stat_of(path_).st_ino, inode);
    EXPECT_EQ(test::read_file(other), applied(edit, old));
    EXPECT_EQ(test::names_in(dir_path()), (std::vector<std::string>{"audio.bin", "other name.bin"}));
  }
}

TEST_F(FileCommit, SavesTheTargetOfASymbolicLinkAndKeepsTheLink) {
  const Bytes old = numbered(100000);
  const std::string link_path = dir_.file("link.bin");
  test::write_file(path_, old);
  ASSERT_EQ(symlink(path_.c_str(), link_path.c_str()), 0);
  const Edit edit = Edit::splice(old.size(), 0, 10, Bytes(500, 'n'));
  ASSERT_TRUE(commit_edit(edit, link_path).ok());
  struct stat link_stat {};
  ASSERT_EQ(lstat(link_path.c_str(), &link_stat), 0);
  EXPECT_TRUE(S_ISLNK(link_stat.st_mode));
  EXPECT_EQ(test::read_file(path_), applied(edit, old));
}

// The holes of a sparse file are not copied: the new file holds only the data of the old one.
TEST_F(FileCommit, KeepsTheHolesOfASparseFile) {
  constexpr off_t kSize = 256 << 20;
  {
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    Bytes data = numbered(100000);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), kSize - 100000), static_cast<ssize_t>(data.size()));
    close(fd);
  }
  if (stat_of(path_).st_blocks * 512 > (16 << 20)) GTEST_SKIP() << "this file system has no holes";
  const Bytes old = test::read_file(path_);
  const Edit edit = Edit::splice(old.size(), 0, 50, Bytes(20000, 'i'));
  ASSERT_TRUE(commit_edit(edit).ok());
  EXPECT_EQ(test::read_file(path_), applied(edit, old));
  EXPECT_LT(stat_of(path_).st_blocks * 512, 16 << 20);
}

TEST_F(FileCommit, AnEditThatChangesNothingWritesNothing) {
  const Bytes old = numbered(1000);
  test::write_file(path_, old);
  const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), long_ago, 0), 0);
  // New bytes equal to the old ones are no change either.
  for (const Edit& edit : {Edit::unchanged(old.size()), Edit::splice(old.size(), 10, 5, Bytes(old.begin() + 10, old.begin() + 15))}) {
    ASSERT_TRUE(commit_edit(edit).ok());
    EXPECT_EQ(stat_of(path_).st_mtim.tv_sec, 1000000000);
  }
}

TEST_F(FileCommit, RefusesToBeginOnceTheProcessIsExiting) {
  const Bytes old = bytes_of("before, and some audio");
  test::write_file(path_, old);
  EXPECT_EXIT(
      {
        finish_commits_for_exit();
        bool in_place = !commit_edit(Edit::splice(old.size(), 0, 6, bytes_of("after!"))).ok();
        bool replaced = !commit_edit(Edit::splice(old.size(), 0, 6, bytes_of("longer after"))).ok();
        bool nothing_left = test::names_in(dir_path()).size() == 1;
        _exit(in_place && replaced && nothing_left && test::read_file(path_) == old ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sonitag
