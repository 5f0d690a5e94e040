// readMetadata's read takes the tags and the audio properties in one pass: the properties are those
// the headers give on their own, and the pass asks its source for no byte twice that the tags'
// read did not already ask for twice (the Ogg header pages, the MP4 atom tree, the bounds of a
// stream between its tags are not walked again).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "containers/container_table.h"
#include "containers/identify.h"
#include "containers/read_tag_set.h"
#include "test_support.h"

namespace sonitag {
namespace {

// A source that counts the bytes it hands out for the second time or more, byte by byte.
class RepeatCountingSource final : public ByteSource {
 public:
  explicit RepeatCountingSource(ByteView bytes) : inner_(bytes), times_(bytes.size(), 0) {}
  uint64_t size() const override { return inner_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override {
    SONITAG_ASSIGN(Bytes bytes, inner_.read_at(offset, n));
    count(offset, bytes.size());
    return bytes;
  }
  Result<Lent> lend(uint64_t offset, size_t n) override {
    SONITAG_ASSIGN(Lent bytes, inner_.lend(offset, n));
    count(offset, bytes.bytes().size());
    return bytes;
  }
  uint64_t repeated() const { return repeated_; }
  uint64_t handed_out() const { return handed_out_; }

 private:
  void count(uint64_t offset, size_t n) {
    handed_out_ += n;
    for (size_t i = 0; i < n; ++i) repeated_ += times_[static_cast<size_t>(offset) + i]++ != 0;
  }
  SpanSource inner_;
  std::vector<uint8_t> times_;
  uint64_t repeated_ = 0;
  uint64_t handed_out_ = 0;
};

std::vector<std::string> audio_fixtures() {
  std::vector<std::string> paths;
  for (const char* dir : {"", "/properties"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SONITAG_FIXTURES) + dir)) {
      if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(OnePass, GivesThePropertiesOfTheHeadersAndAsksForNoByteTwiceThatTheTagsDoNot) {
  size_t read = 0;
  for (const std::string& path : audio_fixtures()) {
    const Bytes bytes = test::read_file(path);
    SpanSource probe(bytes);
    auto kind = identify(probe);
    if (!kind.ok() || !kind->has_value()) continue;
    SpanSource alone_source(bytes);
    auto alone = read_audio_properties(alone_source, **kind);
    ASSERT_TRUE(alone.ok()) << path;

    RepeatCountingSource tags_source(bytes);
    auto tags = read_tag_set(tags_source, **kind, StoredView::keep);
    if (!tags.ok()) continue;  // damaged tags: readMetadata fails on them
    ReadRequest request(StoredView::keep);
    request.properties = true;
    RepeatCountingSource both_source(bytes);
    auto both = read_tag_set(both_source, **kind, request);
    ASSERT_TRUE(both.ok()) << path;
    ++read;
    EXPECT_EQ(both->audio, *alone) << path;
    EXPECT_EQ(both->tags, tags->tags) << path;
    // A header or two may be looked at again (a frame header after the tags, STREAMINFO beside the
    // block walk), never a region.
    EXPECT_LE(both_source.repeated(), tags_source.repeated() + 512) << path;
  }
  EXPECT_GT(read, 40u);
}

}  // namespace
}  // namespace sonitag
