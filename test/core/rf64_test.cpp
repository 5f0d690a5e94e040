// RF64 and BW64: WAV files whose 32-bit sizes of 0xFFFFFFFF defer to the 64-bit sizes of their
// "ds64" chunk. Read by the chunk walk as WAV files, and saved with the container size kept in
// "ds64".
#include <gtest/gtest.h>

#include "containers/container_table.h"
#include "containers/identify.h"
#include "containers/iff/id3_chunk.h"
#include "containers/wav/wav_file.h"
#include "iff_test_chunks.h"
#include "saved_bytes.h"
#include "util/audio_input.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::le_chunk;

constexpr uint32_t kDeferred = 0xFFFFFFFF;
// Where the fields of a ds64 chunk right after the container header begin.
constexpr size_t kFields = 12 + 8;

Bytes le16(uint16_t value) {
  Bytes out;
  ByteWriter(out).put_u16_le(value);
  return out;
}
Bytes le32(uint32_t value) {
  Bytes out;
  ByteWriter(out).put_u32_le(value);
  return out;
}
Bytes le64(uint64_t value) {
  Bytes out;
  ByteWriter(out).put_u64_le(value);
  return out;
}

// The offset must leave eight bytes before the end of the file, because the result of the read is
// dereferenced without a check.
uint64_t u64_at(const Bytes& bytes, size_t offset) { return *ByteReader(ByteView(bytes).subspan(offset, 8)).read_u64_le(); }

// One entry of the table at the end of ds64: the four-character id of a chunk other than data, and
// its 64-bit size.
struct TableEntry {
  std::string_view id;
  uint64_t size;
};

// The content is three 64-bit numbers and a 32-bit entry count, 28 bytes in all, followed by 12
// bytes for each table entry. With the chunk right after the container header, the container size
// is at kFields, the data size 8 bytes further on and the sample count at 16.
Bytes ds64_chunk(uint64_t riff_size, uint64_t data_size, uint64_t samples, const std::vector<TableEntry>& table = {}) {
  Bytes data = bytes_of(le64(riff_size), le64(data_size), le64(samples), le32(static_cast<uint32_t>(table.size())));
  for (const TableEntry& entry : table) data = bytes_of(data, entry.id, le64(entry.size));
  return le_chunk("ds64", data);
}

// An RF64 (or BW64) file of the chunks after ds64, whose ds64 gives the true container size and
// `data_size` for the data chunk.
Bytes wide_file(std::string_view magic, const std::vector<Bytes>& chunks, uint64_t data_size, uint64_t samples = 0,
                const std::vector<TableEntry>& table = {}) {
  // The container size leaves out the first 8 bytes of the file, so it counts the 4 bytes of
  // "WAVE", the ds64 chunk and the chunks after it. The length of ds64 depends only on its table,
  // so zeros serve to measure it before the real numbers are known.
  size_t body = 4 + ds64_chunk(0, 0, 0, table).size();
  for (const Bytes& chunk : chunks) body += chunk.size();
  std::vector<Bytes> all{ds64_chunk(body, data_size, samples, table)};
  all.insert(all.end(), chunks.begin(), chunks.end());
  return test::container(magic, "WAVE", all, false, kDeferred);
}

// The header of this chunk does not tell its length, so the file around it must give the length as
// the data size in ds64.
Bytes deferred_data(const Bytes& samples) { return test::chunk("data", samples, false, kDeferred); }

TEST(Rf64, IsReadAsWavThroughItsDs64Sizes) {
  const Bytes samples = test::audio(1000);
  const Bytes tag = test::id3_tag_bytes("Wide");
  for (std::string_view magic : {"RF64", "BW64"}) {
    SCOPED_TRACE(magic);
    // The tag lies behind the data chunk, so the walk reaches it only if it takes the length of
    // the audio from ds64. Taken literally, the 32-bit size would lead far beyond the end of the
    // file.
    Bytes file = wide_file(magic, {test::fmt_chunk(), deferred_data(samples), le_chunk("ID3 ", tag)}, samples.size(), 500);
    SpanSource source(file);
    auto kind = identify(source);
    ASSERT_TRUE(kind.ok() && *kind == ContainerKind::wav);
    auto layout = iff::read_layout(source, wav::kForm);
    ASSERT_TRUE(layout.ok()) << layout.error().text();
    EXPECT_EQ(test::chunk_ids(file, wav::kForm), (std::vector<std::string>{"ds64", "fmt ", "data", "ID3 "}));
    EXPECT_EQ(layout->first("data")->data_size, samples.size());
    EXPECT_FALSE(layout->first("data")->open);

    auto set = read_audio(source);
    ASSERT_TRUE(set.ok());
    ASSERT_EQ(set->tags.size(), 1u);
    EXPECT_EQ(set->tags[0].items().front().value.text, "Wide");
    auto audio = read_audio_properties(source, ContainerKind::wav);
    ASSERT_TRUE(audio.ok());
    EXPECT_EQ(audio->duration_ms, std::optional<double>(500 * 1000.0 / 8000));  // 500 2-byte frames at 8 kHz
    EXPECT_TRUE(audio->duration_exact);
  }
}

TEST(Rf64, TakesOtherChunksSizesFromTheTableAndTheSampleCountFromDs64) {
  // A-law at 8 kHz, one byte a frame, whose fact count is deferred too.
  const Bytes alaw = le_chunk("fmt ", bytes_of(le16(6), le16(1), le32(8000), le32(8000), le16(1), le16(8)));
  // 800 bytes at one byte a frame would last 100 ms, but ds64 gives 400 samples, which at 8 kHz is
  // 50 ms. The duration checked below can therefore come only from ds64.
  const Bytes samples = test::audio(800);
  Bytes file = wide_file("RF64", {alaw, test::chunk("fact", le32(kDeferred), false), test::chunk("junk", bytes_of("123456"), false, kDeferred),
                                  deferred_data(samples)},
                         samples.size(), 400, {{"junk", 6}});
  SpanSource source(file);
  auto layout = iff::read_layout(source, wav::kForm);
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(layout->first("junk")->data_size, 6u);
  EXPECT_EQ(layout->first("data")->data_size, samples.size());
  auto audio = read_audio_properties(source, ContainerKind::wav);
  ASSERT_TRUE(audio.ok());
  EXPECT_EQ(audio->codec, "A-law");
  EXPECT_EQ(audio->duration_ms, std::optional<double>(50));
}

TEST(Rf64, ASaveKeepsTheSizesInDs64) {
  // The odd length matters: RIFF pads such a chunk to an even size, and ds64 must go on giving
  // 1001, without the pad byte.
  const Bytes samples = test::audio(1001);
  Bytes file = wide_file("RF64", {test::fmt_chunk(), deferred_data(samples), le_chunk("ID3 ", test::id3_tag_bytes("Old"))},
                         samples.size(), 500);
  const Bytes tag = test::id3_tag_bytes("A longer title than before");
  auto saved = iff::put_id3v2_chunk(tag, file, wav::kForm);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(Bytes(saved->begin(), saved->begin() + 12), Bytes(file.begin(), file.begin() + 12)) << "the 32-bit size stays deferred";
  EXPECT_EQ(u64_at(*saved, kFields), saved->size() - 8);
  EXPECT_EQ(u64_at(*saved, kFields + 8), samples.size());
  EXPECT_EQ(u64_at(*saved, kFields + 16), 500u);
  // The size field of the data chunk follows its four-byte id. It must stay deferred too, so that
  // ds64 remains the one place that gives the length.
  EXPECT_EQ(test::u32_at(*saved, test::find_bytes(*saved, bytes_of("data")) + 4, false), kDeferred);
  // Gives the text of the first item only when the file has exactly one tag, which also shows that
  // the new ID3 chunk replaced the old one. A file that does not read gives an empty text, so the
  // comparison fails without touching a missing tag.
  auto tags = [](const Bytes& bytes) {
    SpanSource source(bytes);
    auto set = read_audio(source);
    EXPECT_TRUE(set.ok());
    return set.ok() && set->tags.size() == 1 ? set->tags[0].items().front().value.text : std::string();
  };
  EXPECT_EQ(tags(*saved), "A longer title than before");

  // Cleared: shorter, and still walked to its end.
  auto cleared = iff::put_id3v2_chunk({}, *saved, wav::kForm);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(u64_at(*cleared, kFields), cleared->size() - 8);
  // Removing the tag must give, byte for byte, the file as built without an ID3 chunk.
  EXPECT_EQ(*cleared, wide_file("RF64", {test::fmt_chunk(), deferred_data(samples)}, samples.size(), 500));
}

// A data size of 0 and one of 2^40 bytes are both unusable for the 600 bytes present. In either
// case the chunk is read as open, reaching to the end of the file. Before anything can follow it,
// its true size must be stored, or the next walk would take the new ID3 chunk for audio.
TEST(Rf64, ADataChunkLongerThanTheFileGetsItsSizeInDs64BeforeAChunkIsAppended) {
  const Bytes samples = test::audio(600);
  for (uint64_t claimed : {uint64_t{0}, uint64_t{1} << 40}) {
    SCOPED_TRACE(claimed);
    Bytes file = wide_file("RF64", {test::fmt_chunk(), test::chunk("data", samples, false, kDeferred)}, claimed);
    SpanSource source(file);
    auto layout = iff::read_layout(source, wav::kForm);
    ASSERT_TRUE(layout.ok());
    EXPECT_TRUE(layout->first("data")->open);
    EXPECT_EQ(layout->first("data")->data_size, samples.size());

    auto saved = iff::put_id3v2_chunk(test::id3_tag_bytes("After"), file, wav::kForm);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(u64_at(*saved, kFields), saved->size() - 8);
    EXPECT_EQ(u64_at(*saved, kFields + 8), samples.size());
    SpanSource again(*saved);
    auto walked = iff::read_layout(again, wav::kForm);
    ASSERT_TRUE(walked.ok());
    EXPECT_EQ(walked->chunks.back().id, "ID3 ");
    EXPECT_FALSE(walked->first("data")->open);
  }
}

// The junk chunk defers its size but has no entry in the table, so it too runs to the end of the
// file. Its size of 4 goes into its own header; writing it to the data size field of ds64 would
// cut the 100 bytes of audio to 4.
TEST(Rf64, AnotherChunkMadeWholeGetsA32BitSizeAndLeavesTheDataSizeAlone) {
  const Bytes samples = test::audio(100);
  Bytes file = wide_file("RF64", {test::fmt_chunk(), deferred_data(samples), test::chunk("junk", bytes_of("abcd"), false, kDeferred)},
                         samples.size());
  auto saved = iff::put_id3v2_chunk(test::id3_tag_bytes("After"), file, wav::kForm);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(u64_at(*saved, kFields + 8), samples.size());
  EXPECT_EQ(test::u32_at(*saved, test::find_bytes(*saved, bytes_of("junk")) + 4, false), 4u);
  EXPECT_EQ(test::chunk_ids(*saved, wav::kForm), (std::vector<std::string>{"ds64", "fmt ", "data", "junk", "ID3 "}));
}

TEST(Rf64, ADs64ChunkLongerThanTheFileIsMadeWholeSoThatASecondSaveChangesNothing) {
  Bytes file = wide_file("RF64", {test::fmt_chunk(), deferred_data(test::audio(100))}, 100);
  // The size field is at 16, after the 12-byte container header and the four-byte id, lowest byte
  // first. It held 28; with these two bytes set it reads 0x001C00FF, or 1835263, far more than the
  // file has.
  file[16] = 0xFF;  // the ds64 chunk's size: beyond the end of the file
  file[18] = 0x1C;
  const Bytes tag = test::id3_tag_bytes("Once");
  auto once = iff::put_id3v2_chunk(tag, file, wav::kForm);
  ASSERT_TRUE(once.ok());
  EXPECT_EQ(u64_at(*once, kFields), once->size() - 8);
  // The overlong ds64 chunk covers everything up to the old end of the file, so fmt and data no
  // longer show up as chunks of their own. Once its size is made whole, the second save finds the
  // ID3 chunk and puts the same tag in its place.
  EXPECT_EQ(test::chunk_ids(*once, wav::kForm), (std::vector<std::string>{"ds64", "ID3 "}));
  auto twice = iff::put_id3v2_chunk(tag, *once, wav::kForm);
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(*twice, *once);
}

TEST(Rf64, WithoutDs64IsRefused) {
  // Three ways to lack a valid ds64: another chunk stands in its place, its content stops after
  // two of the 64-bit numbers, or the file ends right after its id, before any size.
  for (const Bytes& file : {test::container("RF64", "WAVE", {test::fmt_chunk(), test::data_chunk(10)}, false, kDeferred),
                            test::container("RF64", "WAVE", {le_chunk("ds64", bytes_of(le64(40), le64(10)))}, false, kDeferred),
                            bytes_of("RF64", {0xFF, 0xFF, 0xFF, 0xFF}, "WAVEds64")}) {
    SpanSource source(file);
    auto layout = iff::read_layout(source, wav::kForm);
    ASSERT_FALSE(layout.ok());
    EXPECT_EQ(layout.error().text(), "Wav: RF64 file has no valid \"ds64\" chunk");
  }
}

}  // namespace
}  // namespace sonitag
