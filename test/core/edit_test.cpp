// Edits: the new content of a file as kept ranges and new bytes, read through as a file, and
// composed, as the save loop does with the edits of one tag after another.
#include <gtest/gtest.h>

#include "containers/edit.h"
#include "test_support.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::numbered;

Bytes applied(const Edit& edit, const Bytes& old) {
  SpanSource source(old);
  auto bytes = edit.apply(source);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : Bytes{};
}

// The old content with [offset, offset + removed) replaced, the long way.
Bytes spliced(const Bytes& old, size_t offset, size_t removed, const Bytes& inserted) {
  Bytes out(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(offset));
  out.insert(out.end(), inserted.begin(), inserted.end());
  out.insert(out.end(), old.begin() + static_cast<std::ptrdiff_t>(offset + removed), old.end());
  return out;
}

struct Splice {
  size_t offset;
  size_t removed;
  Bytes inserted;
};

// Splices of a 20,000-byte file, small and large new bytes, at the start, inside and at the end.
const Splice kSplices[] = {
    {0, 0, bytes_of("head")},   {0, 100, {}},           {5000, 10, Bytes(9000, 'L')}, {19990, 10, bytes_of("end")},
    {20000, 0, bytes_of("+")},  {7, 12000, bytes_of("x")}, {100, 0, Bytes(4096, 'B')},
};

TEST(Edit, SplicesMakeTheContentTheyDescribe) {
  const Bytes old = numbered(20000);
  for (const Splice& s : kSplices) {
    Edit edit = Edit::splice(old.size(), s.offset, s.removed, s.inserted);
    EXPECT_EQ(edit.size(), old.size() - s.removed + s.inserted.size());
    EXPECT_EQ(applied(edit, old), spliced(old, s.offset, s.removed, s.inserted)) << s.offset;
  }
  EXPECT_TRUE(Edit::unchanged(old.size()).changes_nothing());
  EXPECT_FALSE(Edit::splice(old.size(), 10, 0, bytes_of("x")).changes_nothing());
}

// Every pair of splices composed gives what the two give one after the other.
TEST(Edit, ComposedEditsGiveWhatTheyGiveInTurn) {
  const Bytes old = numbered(20000);
  for (const Splice& a : kSplices) {
    const Bytes middle = spliced(old, a.offset, a.removed, a.inserted);
    for (const Splice& b : kSplices) {
      if (b.offset + b.removed > middle.size()) continue;
      Edit first = Edit::splice(old.size(), a.offset, a.removed, a.inserted);
      Edit next = Edit::splice(middle.size(), b.offset, b.removed, b.inserted);
      Edit both = Edit::compose(std::move(first), std::move(next));
      ASSERT_TRUE(both.valid());
      EXPECT_EQ(applied(both, old), spliced(middle, b.offset, b.removed, b.inserted)) << a.offset << " then " << b.offset;
    }
  }
}

// Reads of the new content through the edit, within a piece and across pieces, give the bytes of
// the content.
TEST(Edit, ReadsThroughAnEditGiveTheNewContent) {
  const Bytes old = numbered(20000);
  Edit edit(old.size());
  edit.keep(0, 1000);
  edit.add(bytes_of("new bytes"));
  edit.keep(5000, 8000);
  edit.add(Bytes(6000, 'N'));
  edit.keep_rest(15000);
  const Bytes expected = applied(edit, old);
  SpanSource file(old);
  EditSource through(file, edit);
  ASSERT_EQ(through.size(), expected.size());
  const std::pair<uint64_t, size_t> reads[] = {{0, 10}, {995, 20}, {1000, 9}, {1005, 5000}, {9000, 8000}, {0, expected.size()}};
  for (auto [offset, n] : reads) {
    auto lent = through.lend(offset, n);
    ASSERT_TRUE(lent.ok()) << offset;
    ByteView view = lent->bytes();
    EXPECT_TRUE(std::equal(view.begin(), view.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset))) << offset;
    auto copy = through.read_at(offset, n);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(*copy, Bytes(view.begin(), view.end()));
  }
  EXPECT_EQ(through.read_at(expected.size() - 3, 100)->size(), 3u);
  EXPECT_FALSE(through.lend(expected.size() - 3, 4).ok());
}

TEST(Edit, AWriterThatKeepsBytesTheFileLacksMakesNoValidEdit) {
  Edit edit(100);
  edit.keep(50, 51);
  EXPECT_FALSE(edit.valid());
  EXPECT_FALSE(Edit::compose(Edit::unchanged(100), std::move(edit)).valid());
  EXPECT_FALSE(Edit::compose(Edit::unchanged(100), Edit::unchanged(99)).valid());
}

}  // namespace
}  // namespace sonitag
