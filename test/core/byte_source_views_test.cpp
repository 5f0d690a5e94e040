// Loans of a source: the same bytes as read_exact, from memory, the read-ahead window or the
// reused buffer of a file source, and the same end-of-file error.
#include <gtest/gtest.h>

#include "util/file_source.h"
#include "test_support.h"

namespace sonitag {
namespace {

using test::numbered;

struct Span {
  uint64_t offset;
  size_t length;
};

// Small reads inside and across the window, large reads that reuse the buffer at growing and
// shrinking sizes, and reads that end exactly at the end.
const Span kSpans[] = {
    {0, 10},       {5, 4000},     {60000, 8000}, {100, 300000}, {200000, 5000}, {7, 200000},
    {65530, 100},  {0, 400000},   {399990, 10},  {1, 399999},   {123456, 4095},
};

TEST(ByteSourceViews, GiveTheBytesThatReadExactGives) {
  const Bytes content = numbered(400000);
  test::TempDir dir;
  std::string path = dir.file("numbered.bin");
  test::write_file(path, content);
  auto opened = fs::open_existing(path, fs::Access::read);
  ASSERT_TRUE(opened.ok());
  FileSource file(*opened, content.size());
  SpanSource span(content);
  for (ByteSource* source : {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&span)}) {
    for (const Span& s : kSpans) {
      auto lent = source->lend(s.offset, s.length);
      ASSERT_TRUE(lent.ok()) << s.offset << "+" << s.length;
      ByteView view = lent->bytes();
      auto start = content.begin() + static_cast<std::ptrdiff_t>(s.offset);
      EXPECT_TRUE(std::equal(view.begin(), view.end(), start, start + static_cast<std::ptrdiff_t>(s.length)))
          << s.offset << "+" << s.length;
    }
    for (const Span& past : {Span{399999, 2}, Span{400001, 0}, Span{0, 400001}}) {
      auto lent = source->lend(past.offset, past.length);
      ASSERT_FALSE(lent.ok());
      EXPECT_EQ(lent.error().text(), "failed to fill whole buffer");
    }
  }
}

}  // namespace
}  // namespace sonitag
