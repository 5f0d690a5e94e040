// The record of a change in place: what is written reads back whole, anything cut short or
// changed reads as no record, the newer of two valid slots wins, and a range is recognised as old
// or new block by block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"
#include "util/journal_record.h"
#include "util/operations.h"
#include "util/work_files.h"

namespace sonitag {
namespace {

using test::numbered;

// Creates the file with mode 0600, readable and writable by its owner alone, and hands the open
// file over to the caller.
fs::File open_new(const std::string& path) {
  auto file = fs::create_new(path, 0600);
  EXPECT_TRUE(file.ok());
  return std::move(file).value();
}

// Gives nothing both for a file that cannot be opened and for one that holds no valid record. A
// damaged record must arrive as a successful read with an empty result; an error from read_record
// fails the test.
std::optional<JournalRecord> read_back(const std::string& path) {
  auto file = fs::open_existing(path, fs::Access::read);
  if (!file.ok()) return std::nullopt;
  auto record = read_record(*file);
  EXPECT_TRUE(record.ok());
  return record.ok() ? std::move(record).value() : std::nullopt;
}

JournalRecord write_kind() {
  JournalRecord record;
  record.kind = JournalRecord::Kind::write;
  // In order: device, inode, old size, old modification time in nanoseconds, new size. The last
  // range below starts at 99000 and holds 1900 bytes, which gives the new size of 100900.
  record.target = {7, 42, 100000, 1234567890123, 100900};
  record.path = "/music/a song.wv";
  Bytes old = numbered(100000);
  for (uint64_t offset : {10u, 99000u}) {
    record.ranges.emplace_back();
    record.ranges.back().fresh = {offset, Bytes(1900, 'n')};
    // Sums are taken over old content only. For the range at 99000 that is the 1000 bytes up to
    // the old end at 100000; the 900 bytes after it have no old counterpart.
    record.ranges.back().old_sums = block_sums(ByteView(old).subspan(offset, 1000), offset);
  }
  return record;
}

JournalRecord move_kind() {
  JournalRecord record;
  record.kind = JournalRecord::Kind::move;
  Edit edit(100000);
  edit.add(Bytes(300, 't'));
  edit.keep(200, 99800);
  // The size must be asked for before the edit is moved into the record at the end of this
  // function.
  record.target = {7, 42, 100000, 1, edit.size()};
  record.path = "/music/linked.mp3";
  // The first 200 old bytes are the ones the edit does not keep, so the record has to carry them.
  record.saved = {{0, Bytes(200, 'o')}};
  record.step_length = 4096;
  record.edit = std::move(edit);
  return record;
}

// Compares field by field, with ranges and saved bytes turned into tuples and pairs that have an
// equality of their own.
bool same(const JournalRecord& a, const JournalRecord& b) {
  auto ranges = [](const JournalRecord& r) {
    std::vector<std::tuple<uint64_t, Bytes, std::vector<uint32_t>>> out;
    for (const WriteRange& range : r.ranges) out.emplace_back(range.fresh.offset, range.fresh.bytes, range.old_sums);
    return out;
  };
  auto saved = [](const JournalRecord& r) {
    std::vector<std::pair<uint64_t, Bytes>> out;
    for (const ByteRange& range : r.saved) out.emplace_back(range.offset, range.bytes);
    return out;
  };
  // Edits are compared by their effect: each is applied to a made-up old file of the size it
  // expects, and the resulting bytes must agree. A record without an edit counts as empty content.
  auto content = [](const JournalRecord& r) {
    if (!r.edit) return Bytes();
    SpanSource old(Bytes(r.edit->old_size(), 'o'));
    return *r.edit->apply(old);
  };
  return a.kind == b.kind && a.target.device == b.target.device && a.target.inode == b.target.inode &&
         a.target.old_size == b.target.old_size && a.target.old_modified_ns == b.target.old_modified_ns &&
         a.target.new_size == b.target.new_size && a.path == b.path && ranges(a) == ranges(b) && saved(a) == saved(b) &&
         a.step_length == b.step_length && content(a) == content(b);
}

TEST(JournalRecord, ReadsBackWhatWasWritten) {
  test::TempDir dir;
  for (const JournalRecord& record : {write_kind(), move_kind()}) {
    // Only the move record has an edit, so the two records get different names in the one
    // directory, as open_new needs a new file each time.
    const std::string path = dir.file(record.edit ? "move" : "write");
    ASSERT_TRUE(write_record(open_new(path), record).ok());
    auto back = read_back(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(same(*back, record));
  }
}

// A record cut short at any byte, or with any byte changed, is no record.
TEST(JournalRecord, CutShortOrChangedIsNoRecord) {
  test::TempDir dir;
  const std::string path = dir.file("record");
  ASSERT_TRUE(write_record(open_new(path), write_kind()).ok());
  const Bytes whole = test::read_file(path);
  const std::string other = dir.file("damaged");
  // Tries each length from 0 to 127, where the start of the record lies, and from 128 on each
  // fifth one, to keep the number of files written down.
  for (size_t cut = 0; cut < whole.size(); cut += cut < 128 ? 1 : 5) {
    test::write_file(other, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    ASSERT_FALSE(read_back(other).has_value()) << "cut at " << cut;
  }
  for (size_t at = 0; at < whole.size(); at += 7) {
    Bytes changed = whole;
    // Flipping one bit changes the byte whatever it held, so no round of the loop tests an
    // undamaged record by accident.
    changed[at] ^= 0x20;
    test::write_file(other, changed);
    ASSERT_FALSE(read_back(other).has_value()) << "byte " << at << " changed";
  }
}

TEST(JournalRecord, TheNewerOfTwoValidSlotsWins) {
  test::TempDir dir;
  const std::string path = dir.file("record");
  const JournalRecord record = move_kind();
  fs::File file = open_new(path);
  ASSERT_TRUE(write_record(file, record).ok());
  // Returns 0 for "no slot", which cannot be mistaken for a real one because the sequences written
  // below begin at 1. It reads through the same open file that write_slot writes to.
  auto newest = [&] {
    auto slot = read_newest_slot(file, record);
    EXPECT_TRUE(slot.ok());
    return slot.ok() && *slot ? (*slot)->sequence : 0;
  };
  EXPECT_EQ(newest(), 0u) << "a move that has not begun has no slot";
  for (uint64_t sequence = 1; sequence <= 3; ++sequence) {
    // The 4096 bytes match the step_length that move_kind() puts into the record.
    ASSERT_TRUE(write_slot(file, record, {sequence, MoveSlot::Direction::forward, static_cast<uint32_t>(sequence), Bytes(4096, 's')}).ok());
    EXPECT_EQ(newest(), sequence);
  }
  // A slot cut short while it was written leaves the one before it.
  Bytes torn = test::read_file(path);
  // The two slots of 8192 bytes each are the last thing in the file, so the second begins 8192
  // bytes before the end. Damage 100 bytes into it must bring sequence 2 back, which sits in the
  // other slot.
  const size_t slot_three = torn.size() - 2 * 8192 + 8192;  // sequence 3 went into the second slot
  torn[slot_three + 100] ^= 1;
  test::write_file(path, torn);
  auto reopened = fs::open_existing(path, fs::Access::read);
  ASSERT_TRUE(reopened.ok());
  auto slot = read_newest_slot(*reopened, record);
  ASSERT_TRUE(slot.ok() && *slot);
  EXPECT_EQ((*slot)->sequence, 2u);
}

TEST(JournalRecord, TellsARangeOldOrNewBlockByBlock) {
  const Bytes old = numbered(4000);
  const uint64_t offset = 1000;  // the range [1000, 3000) of a file of 4000 bytes, growing to 5000
  WriteRange range;
  // The new bytes cover [1000, 5000) of the file. Old content exists for the first 3000 of them,
  // up to 4000, and the sums below cover just that part.
  range.fresh = {offset, Bytes(4000, 'n')};
  range.old_sums = block_sums(ByteView(old).subspan(offset, 3000), offset);
  // Piece ends count from the start of the range, not of the file, and each piece continues where
  // the one before stopped. An old piece must not end beyond 3000, since old has no bytes past
  // 1000 + 3000 = 4000.
  auto current = [&](std::initializer_list<std::pair<size_t, bool>> parts) {  // (end, new) pieces
    Bytes bytes;
    for (auto [end, fresh] : parts) {
      for (size_t at = offset + bytes.size(); at < offset + end; ++at) bytes.push_back(fresh ? 'n' : old[at]);
    }
    return bytes;
  };
  // Block boundaries follow file offsets, hence the subtractions: 1536, 2048 and 2560 are
  // multiples of 512, and 2048 lies 1048 bytes into the range. New bytes up to 1200 end at file
  // offset 2200, inside a block, so that block is neither old nor new.
  const struct {
    const char* what;
    Bytes bytes;
    bool fits;
  } rows[] = {
      {"all old, nothing grown yet", current({{3000, false}}), true},
      {"all new, grown", current({{4000, true}}), true},
      {"new up to a block boundary", current({{2048 - offset, true}, {3000, false}}), true},
      {"new up to a block boundary, the old end torn", current({{1536 - offset, false}, {2560 - offset, true}, {3000, false}}), true},
      {"new, grown halfway", current({{3500, true}}), true},
      {"new within a block, old in the rest of it", current({{1200, true}, {3000, false}}), false},
      {"grown by bytes that are not the new ones", [&] { Bytes b = current({{3000, true}}); b.push_back('x'); return b; }(), false},
      {"cut short below the old end", current({{2000, false}}), false},
  };
  for (const auto& row : rows) EXPECT_EQ(parts_old_or_new(range, row.bytes, 4000), row.fits) << row.what;
}

// A record someone else made beside a file that this user may write is not followed, and stays:
// in a directory others share, anyone may make one.
TEST(JournalRecord, OneMadeByAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a record to another user";
  test::TempDir dir;
  const std::string path = dir.file("song.wv");
  const Bytes before = test::read_file(test::fixture("wavpack_tagged.wv"));
  test::write_file(path, before);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  JournalRecord record;
  // The target describes the real file, with its time as seconds times 1000000000 plus
  // nanoseconds, so 2 s and 5 ns give 2000000005. The stat must come after the file is written.
  // With all this matching, the journal's owner is the only thing that differs between the two
  // halves of the test.
  record.target = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), before.size(),
                   st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, before.size()};
  record.path = path;
  record.ranges.emplace_back();
  record.ranges.back().fresh = {0, Bytes(16, 'x')};
  // Sums of the 16 bytes that are in the file now, so the range is recognised as still old and the
  // record can be carried out.
  record.ranges.back().old_sums = block_sums(ByteView(before).first(16), 0);
  const std::string journal = journal_path_beside(path);
  ASSERT_TRUE(write_record(open_new(journal), record).ok());
  // Any id other than root's 0 would do here; the record's content stays untouched.
  ASSERT_EQ(chown(journal.c_str(), 65534, 65534), 0);
  // Reading tags is what looks for a journal beside the file, so no separate recovery call is
  // made.
  auto read = read_tags(path);
  EXPECT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(test::read_file(path), before) << "another user's record was followed";
  EXPECT_TRUE(std::filesystem::exists(journal)) << "another user's record was removed";
  // The same record of the file's owner is followed (and breaks the file's header, as it says).
  ASSERT_EQ(chown(journal.c_str(), 0, 0), 0);
  (void)read_tags(path);
  EXPECT_EQ(test::read_file(path).front(), 'x');
  EXPECT_FALSE(std::filesystem::exists(journal));
}

}  // namespace
}  // namespace sonitag
