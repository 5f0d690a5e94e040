// The saves that the tests of killed, raced and ordered saves run: one of each way a commit goes.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "shim_support.h"
#include "test_support.h"

namespace sonitag::fault {

enum class CommitWay { replacement, record, one_page, move };

struct SaveLayout {
  const char* name;
  CommitWay way;
  std::string fixture;
  ApiAudioTags first;  // written to the fixture's bytes first, to make the file the save starts from
  std::function<OpResult<void>(const std::string&)> save;
  bool hard_linked = false;  // a second name in another directory keeps the file from being replaced
};

inline ApiAudioTags titled(std::string title) {
  ApiAudioTags tags;
  tags.title = std::move(title);
  return tags;
}

inline std::vector<SaveLayout> save_layouts() {
  ApiAudioTags grow = titled("A title long enough to move the audio");
  grow.image = ApiImage{test::read_file(test::fixture("cover_big.png")), std::nullopt, std::nullopt};
  auto write = [](ApiAudioTags tags) { return [tags](const std::string& path) { return write_tags(path, tags); }; };
  auto clear = [](const std::string& path) { return clear_tags(path); };
  return {
      {"replacement", CommitWay::replacement, "plain.mp3", {}, write(grow)},
      {"replacement_flac", CommitWay::replacement, "flac_mutagen.flac", {}, clear},
      {"record_growing", CommitWay::record, "m4a_moov_end.m4a", {}, write(titled(std::string(6000, 'x')))},
      {"record_shrinking", CommitWay::record, "wavpack_tagged.wv", {}, write(titled("x"))},
      {"one_page", CommitWay::one_page, "mutagen_v24.mp3", titled("Title A"), write(titled("Title B"))},
      {"move", CommitWay::move, "mutagen_v24.mp3", {}, write(grow), true},
  };
}

inline void PrintTo(const SaveLayout& layout, std::ostream* out) { *out << layout.name; }

inline std::string layout_name(const ::testing::TestParamInfo<SaveLayout>& info) { return info.param.name; }

// The file a layout's save starts from.
inline Bytes starting_bytes(const SaveLayout& layout) {
  Bytes bytes = test::read_file(test::fixture(layout.fixture));
  if (layout.first == ApiAudioTags{}) return bytes;
  auto written = write_tags_to_buffer(bytes, layout.first);
  return written.ok() ? std::move(written).value() : Bytes();
}

// A file of a layout in a directory of its own, with its second name in another when it has one.
class LayoutFile {
  test::TempDir dir_, elsewhere_;

 public:
  explicit LayoutFile(const SaveLayout& layout) : layout_(layout), before_(starting_bytes(layout)) {}
  const std::string path = dir_.file("audio");

  // Writes the starting bytes again.
  void prepare() const {
    test::write_file(path, before_);
    if (!layout_.hard_linked) return;
    std::filesystem::remove(elsewhere_.file("link"));
    std::filesystem::create_hard_link(path, elsewhere_.file("link"));
  }
  const Bytes& before() const { return before_; }
  std::string directory() const { return std::filesystem::path(path).parent_path().string(); }

 private:
  const SaveLayout& layout_;
  Bytes before_;
};

}  // namespace sonitag::fault
