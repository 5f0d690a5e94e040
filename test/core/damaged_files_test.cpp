// Every fixture, cut short at every byte and with single bytes changed at every place its reader
// looks at (every header, size field and tag byte), is read (by readTags and readMetadata), written
// and cleared without a crash, without holding much more memory than the file is long, and every
// failure carries one of the operations' fixed messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "allocation_counter.h"
#include "containers/byte_source.h"
#include "test_support.h"
#include "util/audio_input.h"
#include "util/metadata_operations.h"
#include "util/operations.h"

namespace sonitag {
namespace {

// What one operation may hold on top of what was held before it: a few copies of the file (source,
// destination, the saved bytes and the result) and a fixed allowance for tags built anew.
constexpr size_t kCopiesOfFile = 8;
constexpr size_t kFixedAllowance = 1 << 20;

std::vector<std::string> audio_fixtures() {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(SONITAG_FIXTURES)) {
    std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && ext != ".sh" && ext != ".png" && ext != ".jpg") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool has_fixed_prefix(const std::string& message) {
  for (const char* prefix : {"Failed to read audio file", "Failed to guess file type", "Failed to write audio to buffer: ",
                             "Failed to write audio file: "}) {
    if (message.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Runs one operation and checks its message and the most memory it held.
template <class Operation>
void run_checked(const Bytes& bytes, const std::string& what, Operation operation) {
  size_t before = test::bytes_held();
  test::reset_peak();
  auto result = operation(bytes);
  size_t held = test::peak_bytes_held() - before;
  EXPECT_LE(held, kCopiesOfFile * bytes.size() + kFixedAllowance) << what << ": held " << held << " bytes";
  if (!result.ok()) {
    EXPECT_TRUE(has_fixed_prefix(result.error().message)) << what << ": " << result.error();
    // A damaged file is a damaged, unknown, too large or unstorable file: never a fault or the system's.
    const FailureReason reason = result.error().reason;
    EXPECT_TRUE(reason == FailureReason::DAMAGED || reason == FailureReason::UNKNOWN_FORMAT ||
                reason == FailureReason::TOO_LARGE || reason == FailureReason::UNSUPPORTED)
        << what << ": " << result.error() << " gave the reason " << reason_name(reason);
  }
}

void exercise(const Bytes& bytes, const std::string& what) {
  ApiAudioTags record;
  record.title = "T";
  record.track = ApiPosition{1, 2};
  run_checked(bytes, what, [](const Bytes& b) { return read_tags_from_buffer(b); });
  run_checked(bytes, what, [&](const Bytes& b) { return write_tags_to_buffer(b, record); });
  run_checked(bytes, what, [](const Bytes& b) { return clear_tags_to_buffer(b); });
  run_checked(bytes, what, [](const Bytes& b) { return read_metadata_from_buffer(b); });
  // Keeping the stored views of readMetadata fails no read that succeeds without them.
  SpanSource source(bytes);
  EXPECT_EQ(read_audio(source, StoredView::keep).ok(), read_audio(source, StoredView::skip).ok()) << what;
}

// Notes the offsets a reader asks for: the headers and size fields it walks and the tags it reads.
// Of a long read (a picture, say) only the start is kept, where its own header lies.
class RecordingSource final : public ByteSource {
 public:
  explicit RecordingSource(ByteView bytes) : inner_(bytes) {}
  uint64_t size() const override { return inner_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override {
    uint64_t end = std::min<uint64_t>(offset + std::min<size_t>(n, kKeptPerRead), size());
    for (uint64_t at = offset; at < end; ++at) offsets_.insert(at);
    return inner_.read_at(offset, n);
  }
  const std::set<uint64_t>& offsets() const { return offsets_; }

 private:
  static constexpr size_t kKeptPerRead = 256;
  SpanSource inner_;
  std::set<uint64_t> offsets_;
};

std::set<uint64_t> offsets_read(const Bytes& bytes) {
  RecordingSource source(bytes);
  (void)read_audio(source);
  return source.offsets();
}

class DamagedFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedFixture, CutAtEveryByte) {
  const Bytes whole = test::read_file(GetParam());
  ASSERT_FALSE(whole.empty());
  for (size_t length = 0; length < whole.size(); ++length) {
    exercise(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)), "cut at " + std::to_string(length));
  }
}

TEST_P(DamagedFixture, EveryByteTheReaderLooksAtChanged) {
  const Bytes whole = test::read_file(GetParam());
  const std::set<uint64_t> offsets = offsets_read(whole);
  ASSERT_FALSE(offsets.empty());
  for (uint64_t offset : offsets) {
    for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
      if (whole[offset] == value) continue;
      Bytes damaged = whole;
      damaged[offset] = value;
      exercise(damaged, "byte " + std::to_string(offset) + " = " + std::to_string(value));
    }
  }
}

// The writers walk structures the reader passes over (the chunk offset tables of MP4, the audio
// pages of Ogg): in files of a few kilobytes every other byte is changed too, once.
TEST_P(DamagedFixture, EveryOtherByteOfSmallFilesInverted) {
  constexpr size_t kSmallFile = 16 * 1024;
  const Bytes whole = test::read_file(GetParam());
  if (whole.size() > kSmallFile) GTEST_SKIP() << "larger than " << kSmallFile << " bytes";
  const std::set<uint64_t> offsets = offsets_read(whole);
  for (size_t offset = 0; offset < whole.size(); ++offset) {
    if (offsets.count(offset)) continue;
    Bytes damaged = whole;
    damaged[offset] = static_cast<uint8_t>(~damaged[offset]);
    exercise(damaged, "byte " + std::to_string(offset) + " inverted");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedFixture, ::testing::ValuesIn(audio_fixtures()), [](const auto& info) {
  std::string name = std::filesystem::path(info.param).filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// The allowance is no blanket: a buffer that asks for far more than the file gives is noticed.
TEST(AllocationBound, NoticesAnOperationThatHoldsMoreThanTheFile) {
  size_t before = test::bytes_held();
  test::reset_peak();
  {
    Bytes large(kCopiesOfFile * 1000 + kFixedAllowance + 1);
    // A volatile store keeps the allocation, which clang would otherwise leave out as unused.
    *static_cast<volatile uint8_t*>(large.data()) = 1;
  }
  EXPECT_GT(test::peak_bytes_held() - before, kCopiesOfFile * 1000 + kFixedAllowance);
}

}  // namespace
}  // namespace sonitag
