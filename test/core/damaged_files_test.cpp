// Every fixture, cut short at every byte and with bytes of its headers changed, is read, written
// and cleared without a crash, and every failure carries one of the operations' fixed messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "util/operations.h"

namespace sonitag {
namespace {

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

template <class T>
void expect_fixed_message(const OpResult<T>& result, const std::string& what) {
  if (!result.ok()) {
    EXPECT_TRUE(has_fixed_prefix(result.error())) << what << ": " << result.error();
  }
}

void exercise(const Bytes& bytes, const std::string& what) {
  ApiAudioTags record;
  record.title = "T";
  record.track = ApiPosition{1, 2};
  expect_fixed_message(read_tags_from_buffer(bytes), what);
  expect_fixed_message(write_tags_to_buffer(bytes, record), what);
  expect_fixed_message(clear_tags_to_buffer(bytes), what);
}

class DamagedFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedFixture, CutAtEveryByte) {
  const Bytes whole = test::read_file(GetParam());
  ASSERT_FALSE(whole.empty());
  for (size_t length = 0; length < whole.size(); ++length) {
    exercise(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)), "cut at " + std::to_string(length));
  }
}

TEST_P(DamagedFixture, HeaderBytesChanged) {
  const Bytes whole = test::read_file(GetParam());
  for (size_t offset = 0; offset < std::min<size_t>(whole.size(), 96); ++offset) {
    for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
      Bytes damaged = whole;
      damaged[offset] = value;
      exercise(damaged, "byte " + std::to_string(offset) + " = " + std::to_string(value));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedFixture, ::testing::ValuesIn(audio_fixtures()), [](const auto& info) {
  std::string name = std::filesystem::path(info.param).filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace sonitag
