// The pool of large buffers that collected Buffers give back for the next cover.
#include <gtest/gtest.h>

#include "containers/byte_pool.h"

namespace sonitag {
namespace {

Bytes filled(size_t n, uint8_t value) { return Bytes(n, value); }

TEST(BytePool, HandsAGivenBackBufferToTheNextCopyThatFitsIt) {
  const size_t size = 300 * 1024;
  Bytes first = picture_bytes(filled(size, 1));
  const uint8_t* memory = first.data();
  byte_pool::give_back(std::move(first));

  // Too small to be worth the buffer: a copy of its own.
  Bytes small = picture_bytes(filled(size / 3, 2));
  EXPECT_NE(small.data(), memory);

  Bytes again = picture_bytes(filled(size - 10, 3));
  EXPECT_EQ(again.data(), memory);
  EXPECT_EQ(again, filled(size - 10, 3));
}

TEST(BytePool, KeepsNeitherSmallNorHugeBuffersNorMoreThanItsTotal) {
  const size_t before = byte_pool::kept_bytes();
  byte_pool::give_back(filled(byte_pool::kSmallest - 1, 0));
  byte_pool::give_back(filled(byte_pool::kLargest + 1, 0));
  EXPECT_EQ(byte_pool::kept_bytes(), before);

  for (size_t i = 0; i < 2 * byte_pool::kKeptTotal / byte_pool::kLargest; ++i) {
    byte_pool::give_back(filled(byte_pool::kLargest, 0));
  }
  EXPECT_LE(byte_pool::kept_bytes(), byte_pool::kKeptTotal);
  EXPECT_GT(byte_pool::kept_bytes(), before);
}

}  // namespace
}  // namespace sonitag
