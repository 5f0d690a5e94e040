// The chunk walk and chunk edits shared by WAV and AIFF: pad bytes, cut and lying sizes, and what
// a rebuild keeps.
#include <gtest/gtest.h>

#include "containers/iff/iff_chunks.h"
#include "iff_test_chunks.h"
#include "counting_source.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::le_chunk;
using test::repeated;

// The offset is that of the chunk header, and the size counts the data bytes present in the file,
// not the declared ones: a chunk declaring 0xFFFFFFF0 with 10 bytes left has size 10 and is open.
struct WalkedChunk {
  std::string id;
  uint64_t offset;
  uint64_t data_size;
  bool open;
  bool pad_missing;
  bool operator==(const WalkedChunk&) const = default;
};

// The end is the offset just behind the last chunk, including its pad byte if there is one. With a
// missing pad byte it is the end of the file: 36 + 8 + 3 = 47.
struct Walk {
  std::vector<WalkedChunk> chunks;
  uint64_t chunks_end;
  bool operator==(const Walk&) const = default;
};

// GoogleTest finds this operator and prints both walks with it when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Walk& walk) {
  for (const WalkedChunk& c : walk.chunks) {
    out << "[" << c.id << " @" << c.offset << " " << c.data_size << (c.open ? " open" : "")
        << (c.pad_missing ? " pad missing" : "") << "] ";
  }
  return out << "end " << walk.chunks_end;
}

Walk walk_of(const Bytes& file, const iff::Form& form = wav::kForm) {
  SpanSource source(file);
  auto layout = iff::read_layout(source, form);
  EXPECT_TRUE(layout.ok()) << layout.error().text();
  // After a failed read the walk is empty and ends at 0. No row expects that, since even a file
  // without chunks ends at 12, behind the container header.
  Walk walk{{}, layout.ok() ? layout->chunks_end : 0};
  if (layout.ok()) {
    for (const iff::Chunk& c : layout->chunks) walk.chunks.push_back({c.id, c.offset, c.data_size, c.open, c.pad_missing});
  }
  return walk;
}

// Success gives the marker "<walked>", so one string comparison covers both outcomes.
std::string error_of(const Bytes& file, const iff::Form& form) {
  SpanSource source(file);
  auto layout = iff::read_layout(source, form);
  return layout.ok() ? "<walked>" : layout.error().text();
}

// Eight header bytes and 16 data bytes, so the chunk after it starts at 36 in the rows below.
const Bytes kFmt = test::fmt_chunk();  // 24 bytes at offset 12

struct WalkCase {
  const char* name;
  Bytes file;
  Walk expected;
};

class ChunkWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ChunkWalk, FindsTheChunks) { EXPECT_EQ(walk_of(GetParam().file), GetParam().expected); }

// The second argument of wav is the size the container declares, counted from the form type. 4 +
// 24 + 4 ends inside the header of the data chunk, so it is disbelieved and the walk goes on to
// 64. 4 + 24 + 16 ends exactly behind the data chunk, so the walk stops at 12 + 24 + 16 = 52 and
// leaves out "id3 ".
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChunkWalk,
    testing::Values(
        WalkCase{"odd_chunk_with_pad_byte", test::wav({kFmt, le_chunk("odd ", bytes_of("abc")), test::data_chunk(4)}),
                 {{{"fmt ", 12, 16, false, false}, {"odd ", 36, 3, false, false}, {"data", 48, 4, false, false}}, 60}},
        WalkCase{"odd_size_at_end_of_file",
                 test::wav({kFmt, test::chunk("data", bytes_of("abc"), false, {}, false)}),
                 {{{"fmt ", 12, 16, false, false}, {"data", 36, 3, false, true}}, 47}},
        WalkCase{"riff_size_beyond_file", test::wav({kFmt, test::data_chunk(4)}, 0xFFFFFFFF),
                 {{{"fmt ", 12, 16, false, false}, {"data", 36, 4, false, false}}, 48}},
        WalkCase{"chunk_size_beyond_file",
                 test::wav({kFmt, test::chunk("data", repeated(10, 1), false, 0xFFFFFFF0)}, 0xFFFFFFFF),
                 {{{"fmt ", 12, 16, false, false}, {"data", 36, 10, true, false}}, 54}},
        // A container that ends inside a chunk is too small: the chunks go on to the end of the file.
        WalkCase{"riff_size_smaller_than_the_chunks",
                 test::wav({kFmt, test::data_chunk(8), le_chunk("id3 ", repeated(4, 0))}, 4 + 24 + 4),
                 {{{"fmt ", 12, 16, false, false}, {"data", 36, 8, false, false}, {"id3 ", 52, 4, false, false}}, 64}},
        // One that ends between chunks may be followed by anything: what follows is no chunk.
        WalkCase{"riff_size_ending_between_chunks",
                 test::wav({kFmt, test::data_chunk(8), le_chunk("id3 ", repeated(4, 0))}, 4 + 24 + 16),
                 {{{"fmt ", 12, 16, false, false}, {"data", 36, 8, false, false}}, 52}},
        WalkCase{"file_ends_inside_a_chunk_header", bytes_of(test::wav({kFmt, test::data_chunk(4)}, 4 + 24 + 12 + 3), "LIS"),
                 {{{"fmt ", 12, 16, false, false}, {"data", 36, 4, false, false}}, 48}},
        WalkCase{"bytes_that_are_no_chunk_header",
                 test::wav({kFmt, bytes_of({0, 0xFF, 0, 1}, {4, 0, 0, 0}, "junk")}),
                 {{{"fmt ", 12, 16, false, false}}, 36}},
        WalkCase{"no_chunks_at_all", test::wav({}), {{}, 12}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// The first WAV row has 8 bytes where the container header takes 12, so it fails as a short read
// before any format check. The others fail on the magic and then on the form type.
TEST(ChunkWalk, RefusesWhatIsNoWavOrAiffFile) {
  const std::pair<Bytes, const char*> wav_rows[] = {
      {bytes_of("RIFF", {4, 0, 0, 0}), "failed to fill whole buffer"},
      {bytes_of("RIFX", {4, 0, 0, 0}, "WAVE"), "Wav: WAV file doesn't contain a RIFF chunk"},
      {bytes_of("RIFF", {4, 0, 0, 0}, "AVI "), "Wav: Found RIFF file, format is not WAVE"},
  };
  for (const auto& [file, text] : wav_rows) EXPECT_EQ(error_of(file, wav::kForm), text);

  const Bytes ssnd = test::ssnd_chunk(4);
  // WAV files pass without any chunks, but AIFF needs both COMM and SSND. Each row takes away or
  // spoils one thing, so that its own message is the one that appears; 17 bytes is one less than
  // COMM must have.
  const std::pair<Bytes, const char*> aiff_rows[] = {
      {test::container("FORM", "8SVX", {}, true), "No format could be determined from the provided file"},
      {test::aiff({ssnd}), "Aiff: File does not contain a \"COMM\" chunk"},
      {test::aiff({test::be_chunk("COMM", repeated(17, 0)), ssnd}), "Aiff: File has an invalid \"COMM\" chunk size (< 18)"},
      {test::aiff({test::comm_chunk()}), "Aiff: File does not contain a \"SSND\" chunk"},
  };
  for (const auto& [file, text] : aiff_rows) EXPECT_EQ(error_of(file, aiff::kForm), text);
  // AIFC is accepted under the same form, here with a COMM chunk of exactly 18 bytes, the smallest
  // allowed.
  EXPECT_EQ(error_of(test::aiff({test::comm_chunk(), ssnd}, "AIFC"), aiff::kForm), "<walked>");
}

// The limit is inclusive: one chunk above it fails the read, and with that chunk taken away the
// same file gives all its chunks. Empty chunks keep the file at 8 bytes for each.
TEST(ChunkWalk, StopsAtAnAbsurdNumberOfChunks) {
  std::vector<Bytes> empty_chunks(iff::kMaxChunks + 1, le_chunk("JUNK", {}));
  EXPECT_EQ(error_of(test::wav(empty_chunks), wav::kForm),
            "Attempted to read/write an abnormally large amount of data");
  empty_chunks.pop_back();
  EXPECT_EQ(walk_of(test::wav(empty_chunks)).chunks.size(), iff::kMaxChunks);
}

// The data chunk holds 1 MiB, so reading chunk contents during the walk would show up at once in
// the byte count.
TEST(ChunkWalk, ReadsOnlyTheChunkHeaders) {
  Bytes file = test::wav({kFmt, test::data_chunk(1 << 20), le_chunk("LIST", bytes_of("adtl"))});
  SpanSource memory(file);
  test::CountingSource source(memory);
  auto layout = iff::read_layout(source, wav::kForm);
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(layout->chunks.size(), 3u);
  // 12 bytes of container header and 8 for each of the three chunk headers, 36 in all.
  EXPECT_EQ(source.bytes_read(), 12u + 3 * 8);
}

// The result is taken without a check, so this helper is for files that are known to walk.
iff::ChunkLayout layout_of(const Bytes& file, const iff::Form& form = wav::kForm) {
  SpanSource source(file);
  return *iff::read_layout(source, form);
}

TEST(ChunkChanges, RemovesInsertsAndSetsTheContainerSize) {
  const Bytes data = test::data_chunk(6);
  Bytes file = test::wav({kFmt, le_chunk("odd ", bytes_of("abc")), data});
  iff::ChunkLayout layout = layout_of(file);
  iff::ChunkChanges edit = iff::no_changes(layout);
  // The flags run parallel to the chunks of the layout: 0 is "fmt ", 1 is "odd ", 2 is "data".
  edit.removed[1] = true;
  // The position counts the old chunks, the removed one included, so the new chunk lands where
  // "odd " was.
  edit.insert_before = 1;
  // Five data bytes are an odd size, so the chunk needs a pad byte; the expected file has one and
  // counts it in the container size.
  iff::put_chunk(edit.inserted, "new ", bytes_of("12345"), false);
  auto edited = iff::apply_changes(file, layout, edit);
  ASSERT_TRUE(edited.ok());
  EXPECT_EQ(*edited, test::wav({kFmt, le_chunk("new ", bytes_of("12345")), data}));
}

TEST(ChunkChanges, KeepsTheBytesAfterTheChunksOutsideTheContainer) {
  Bytes file = bytes_of(test::wav({kFmt, test::data_chunk(4)}), "LIS");
  iff::ChunkLayout layout = layout_of(file);
  iff::ChunkChanges edit = iff::no_changes(layout);
  // No position is set, so the chunk goes behind the last one. It must still come before "LIS",
  // which isn't part of any chunk and isn't counted in the container size.
  iff::put_chunk(edit.inserted, "ID3 ", bytes_of("tag"), false);
  auto edited = iff::apply_changes(file, layout, edit);
  ASSERT_TRUE(edited.ok());
  EXPECT_EQ(*edited, bytes_of(test::wav({kFmt, test::data_chunk(4), le_chunk("ID3 ", bytes_of("tag"))}), "LIS"));
}

// A last chunk that claims more than the file holds would swallow whatever is appended, and one
// without its pad byte would shift the next header to an odd offset. So the size becomes the true
// 10 in the first row, and a pad byte is added in the second.
TEST(ChunkChanges, MakesTheLastChunkWholeBeforeAppendingAfterIt) {
  const Bytes tag_chunk = le_chunk("ID3 ", bytes_of("tag"));
  const Bytes cut = test::wav({kFmt, test::chunk("data", repeated(10, 1), false, 0xFFFFFFF0)}, 0xFFFFFFFF);
  const Bytes unpadded = test::wav({kFmt, test::chunk("data", repeated(9, 1), false, {}, false)});
  const std::pair<Bytes, Bytes> rows[] = {
      {cut, test::wav({kFmt, le_chunk("data", repeated(10, 1)), tag_chunk})},
      {unpadded, test::wav({kFmt, le_chunk("data", repeated(9, 1)), tag_chunk})},
  };
  for (const auto& [file, expected] : rows) {
    iff::ChunkLayout layout = layout_of(file);
    iff::ChunkChanges edit = iff::no_changes(layout);
    iff::put_chunk(edit.inserted, "ID3 ", bytes_of("tag"), false);
    auto edited = iff::apply_changes(file, layout, edit);
    ASSERT_TRUE(edited.ok());
    EXPECT_EQ(*edited, expected);
    // Walking the result again shows that the new chunk is found as a chunk and not taken for
    // audio data.
    EXPECT_EQ(walk_of(*edited).chunks.back().id, "ID3 ");

    // Nothing appended: the cut chunk stays as it is, only the container size becomes true.
    auto resized = iff::apply_changes(file, layout, iff::no_changes(layout));
    ASSERT_TRUE(resized.ok());
    // The container size leaves out the magic and itself, 8 bytes: the cut file of 54 bytes gets
    // 46 in place of 0xFFFFFFFF.
    EXPECT_EQ(test::u32_at(*resized, 4, false), file.size() - 8);
    // From the form type on, the old bytes must come back unchanged, the data size 0xFFFFFFF0 of
    // the cut chunk among them.
    EXPECT_TRUE(std::equal(file.begin() + 8, file.end(), resized->begin() + 8));
  }
}

}  // namespace
}  // namespace sonitag
