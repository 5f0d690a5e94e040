// The pool of blocks that tag regions are read into and that cover Buffers give back.
#include <gtest/gtest.h>

#include "containers/byte_pool.h"

namespace sonitag {
namespace {

Bytes filled(size_t n, uint8_t value) { return Bytes(n, value); }

TEST(BytePool, HandsAFreedBlockToTheNextRunThatFitsIt) {
  const size_t size = 300 * 1024;
  const uint8_t* memory = nullptr;
  {
    PictureBytes first = picture_bytes(filled(size, 1));
    memory = first.data();
  }
  // Too small to be worth a block: malloc's memory.
  PictureBytes small = picture_bytes(filled(size / 8, 2));
  EXPECT_FALSE(small.block());

  PictureBytes again = picture_bytes(filled(size - 10, 3));
  EXPECT_EQ(again.data(), memory);
  EXPECT_EQ(again, PictureBytes(filled(size - 10, 3)));
}

TEST(BytePool, APictureInABlockSharesItInsteadOfCopying) {
  BlockRef region = BlockRef::take(200 * 1024);
  for (size_t i = 0; i < 200 * 1024; ++i) region.data()[i] = static_cast<uint8_t>(i * 7);
  ByteView inside(region.data() + 1000, 150 * 1024);
  const uint8_t* where = inside.data();
  PictureBytes picture = picture_bytes(inside);
  region = BlockRef();  // the region is let go; the picture keeps the block
  ASSERT_TRUE(picture.block());
  EXPECT_EQ(picture.data(), where);
  EXPECT_EQ(picture[0], static_cast<uint8_t>(1000 * 7));
  EXPECT_EQ(picture.size(), 150u * 1024);
  // Not given to the next taker while the picture holds it.
  BlockRef other = BlockRef::take(200 * 1024);
  EXPECT_NE(other.data(), where - 1000);
}

TEST(BytePool, CopiesBytesThatLieInNoLiveBlock) {
  Bytes outside = filled(100 * 1024, 9);
  PictureBytes picture = picture_bytes(outside);
  EXPECT_NE(picture.data(), outside.data());
  EXPECT_EQ(picture, PictureBytes(outside));
  // A run that starts in a block and ends past it is no picture of that block.
  BlockRef block = BlockRef::take(byte_pool::kGrain);
  EXPECT_FALSE(BlockRef::holding(ByteView(block.data() + 10, byte_pool::kGrain)));
}

TEST(BytePool, KeepsFreeBlocksUpToItsTotal) {
  std::vector<BlockRef> held;
  for (size_t i = 0; i < 2 * byte_pool::kKeptTotal / byte_pool::kLargest; ++i) {
    held.push_back(BlockRef::take(byte_pool::kLargest));
  }
  held.push_back(BlockRef::take(byte_pool::kLargest + 1));
  held.clear();
  EXPECT_LE(byte_pool::kept_bytes(), byte_pool::kKeptTotal);
  EXPECT_GT(byte_pool::kept_bytes(), 0u);
}

TEST(BytePool, TransientBytesBecomeAPictureWhereTheyAre) {
  TransientBytes packet(100 * 1024);
  packet.append(filled(60 * 1024, 4));
  packet.append(filled(40 * 1024, 5));
  packet.append(filled(10, 6));  // past the capacity: dropped
  const uint8_t* where = packet.bytes().data();
  PictureBytes picture = packet.release();
  EXPECT_EQ(picture.data(), where);
  EXPECT_EQ(picture.size(), 100u * 1024);
  EXPECT_EQ(picture[60 * 1024], 5);
}

// A region of `size` bytes in a block of the pool, filled with a pattern, and a picture in it.
struct Region {
  explicit Region(size_t size) : block(BlockRef::take(size)), size(size) {
    for (size_t i = 0; i < size; ++i) block.data()[i] = static_cast<uint8_t>(i * 13 + 5);
  }
  PictureBytes picture(size_t at, size_t n) const { return picture_bytes(ByteView(block.data() + at, n)); }
  BlockRef block;
  size_t size;
};

bool holds_pattern(const PictureBytes& picture, size_t at) {
  for (size_t i = 0; i < picture.size(); i += 997) {
    if (picture[i] != static_cast<uint8_t>((at + i) * 13 + 5)) return false;
  }
  return true;
}

TEST(BytePool, APictureThatIsMostOfItsBlockKeepsItAlone) {
  Region region(250 * 1024);
  const size_t n = region.block.capacity() - 12000;  // whatever free block the region was given
  PictureBytes picture = region.picture(4000, n);
  const uint8_t* where = picture.data();
  region.block = BlockRef();
  PictureBytes alone = std::move(picture).alone();
  EXPECT_EQ(alone.data(), where);
  EXPECT_TRUE(alone.holds_little_else());
  EXPECT_EQ(alone.held_beyond(), 12000u);
}

TEST(BytePool, APictureThatIsASmallPartOfItsBlockIsCopiedIntoPagesOfItsOwn) {
  Region region(2 << 20);
  const size_t at = 300 * 1024, n = 200 * 1024;
  PictureBytes picture = region.picture(at, n);
  PictureBytes other = region.picture(at + n, 1 << 20);  // a second picture of the same tag
  region.block = BlockRef();
  PictureBytes alone = std::move(picture).alone();
  ASSERT_TRUE(alone.block());
  EXPECT_NE(alone.block().data(), other.block().data());
  EXPECT_TRUE(holds_pattern(alone, at));
  EXPECT_EQ(alone.size(), n);
  EXPECT_LT(alone.held_beyond(), 64u * 1024);
  EXPECT_TRUE(alone.holds_little_else());
}

TEST(BytePool, ASmallPictureIsLeftForItsBufferToCopy) {
  Region region(200 * 1024);
  PictureBytes picture = region.picture(1000, 20000);
  const uint8_t* where = picture.data();
  PictureBytes alone = std::move(picture).alone();
  EXPECT_EQ(alone.data(), where);
  EXPECT_FALSE(alone.holds_little_else());
}

TEST(BytePool, TheOnePictureOfALargeBlockGivesBackThePagesAroundIt) {
  const size_t size = byte_pool::kLargest + (1 << 20);  // mapped alone
  Region region(size);
  const size_t at = 5 << 20, n = (1 << 20) + 12345;
  PictureBytes picture = region.picture(at, n);
  const uint8_t* where = picture.data();
  region.block = BlockRef();
  EXPECT_FALSE(picture.holds_little_else());
  PictureBytes alone = std::move(picture).alone();
  EXPECT_EQ(alone.data(), where);  // cut, not copied
  EXPECT_TRUE(holds_pattern(alone, at));
  EXPECT_LT(alone.held_beyond(), 2 * 65536u);
  EXPECT_TRUE(alone.holds_little_else());
  // Still found by its bytes, as a live block is.
  EXPECT_TRUE(BlockRef::holding(alone.view()));
}

TEST(BytePool, ARunTakesTheSmallestFreeBlockThatFitsIt) {
  const uint8_t* smaller = nullptr;
  {
    BlockRef large = BlockRef::take(480 * 1024);
    BlockRef small = BlockRef::take(256 * 1024);
    smaller = small.data();
  }  // both free, the smaller one freed last but one
  BlockRef taken = BlockRef::take(240 * 1024);
  EXPECT_EQ(taken.data(), smaller);
}

}  // namespace
}  // namespace sonitag
