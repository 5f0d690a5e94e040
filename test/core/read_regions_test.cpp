// A read hands out only the bytes that hold tags, however much audio a file has.
#include <gtest/gtest.h>

#include "containers/container_table.h"
#include "containers/id3v1/id3v1.h"
#include "containers/picture_block.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"
#include "counting_source.h"
#include "flac_test_support.h"
#include "test_support.h"
#include "util/audio_input.h"
#include "util/file_source.h"

namespace sonitag {
namespace {

using test::bytes_of;

struct TaggedMp3 {
  Bytes bytes;
  size_t id3v2_size;
};

// An ID3v2 tag with a 300 KB cover, 6 MB of MPEG frames, and an ID3v1 tag.
TaggedMp3 large_mp3() {
  GenericTag tag(TagFormat::id3v2);
  tag.push(TagItem::of_text(ItemKey::track_title, "Long song"));
  tag.pictures().push_back(EmbeddedPicture{Bytes(300 * 1024, 0x42), std::nullopt,
                                           PictureFormat::of(PictureFormat::Type::jpeg), kPictureFrontCover});
  Bytes id3 = *id3v2::build_tag(tag);
  Bytes frame = bytes_of({0xFF, 0xFB, 0x90, 0x64}, Bytes(413, 0x11));
  Bytes bytes = id3;
  while (bytes.size() < id3.size() + 6 * 1024 * 1024) bytes.insert(bytes.end(), frame.begin(), frame.end());
  GenericTag v1(TagFormat::id3v1);
  v1.push(TagItem::of_text(ItemKey::track_title, "Long song"));
  Bytes block = *id3v1::build_tag(v1);
  bytes.insert(bytes.end(), block.begin(), block.end());
  return {bytes, id3.size()};
}

// Identification looks at a 36-byte window and, after an ID3v2 tag, at most the junk search limit;
// the readers look at a few headers more than once.
constexpr uint64_t kProbeBytes = 36 + 4 + 1024 + 64;

void expect_only_tag_bytes_read(ByteSource& inner, size_t id3v2_size) {
  test::CountingSource source(inner);
  auto set = read_audio(source);
  ASSERT_TRUE(set.ok());
  ASSERT_EQ(set->tags.size(), 2u);
  EXPECT_EQ(set->tags[0].pictures().at(0).data.size(), 300u * 1024);
  EXPECT_LE(source.bytes_read(), id3v2_size + id3v1::kTagSize + kProbeBytes);
}

TEST(ReadRegions, AnMp3WithMegabytesOfAudio) {
  TaggedMp3 mp3 = large_mp3();
  SpanSource memory(mp3.bytes);
  expect_only_tag_bytes_read(memory, mp3.id3v2_size);

  test::TempDir dir;
  std::string path = dir.file("long.mp3");
  test::write_file(path, mp3.bytes);
  auto opened = fs::open_existing(path, fs::Access::read);
  ASSERT_TRUE(opened.ok());
  FileSource file(*opened, mp3.bytes.size());
  expect_only_tag_bytes_read(file, mp3.id3v2_size);
}

// A read that describes pictures reads the fields of a FLAC PICTURE block, not the picture in it,
// and gives the picture's size: a long description makes it read the whole block after all.
TEST(ReadRegions, APictureBlockDescribedWithoutItsBytes) {
  for (size_t description : {size_t{5}, size_t{6000}}) {
    EmbeddedPicture cover{Bytes(400 * 1024, 0x42), std::string(description, 'd'), PictureFormat::of(PictureFormat::Type::png),
                          kPictureFrontCover, std::nullopt};
    Bytes picture_block = *encode_picture_block(cover);
    Bytes file = test::flac_stream({test::stream_info(), {flac::kPicture, picture_block}}, test::repeated(64 * 1024, 0));
    SpanSource memory(file);
    test::CountingSource source(memory);
    ReadRequest request(TagReading(StoredView::keep, PictureData::described));
    auto read = container_row(ContainerKind::flac).read(source, request);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->tags.size(), 1u);
    const EmbeddedPicture& picture = read->tags[0].pictures().at(0);
    EXPECT_TRUE(picture.data.empty());
    EXPECT_EQ(picture.described_size, 400u * 1024);
    EXPECT_EQ(picture.description, std::string(description, 'd'));
    const StoredPicture& stored = read->tags[0].stored()->pictures.at(0);
    EXPECT_EQ(stored.mime_type, "image/png");
    EXPECT_TRUE(stored.data.empty());
    if (description < 4096) {
      EXPECT_LT(source.bytes_read(), 16u * 1024) << "description " << description;
    } else {
      EXPECT_GT(source.bytes_read(), 400u * 1024) << "description " << description;
    }
  }
}

}  // namespace
}  // namespace sonitag
