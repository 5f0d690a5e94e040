// Saves that reuse the room a tag had (Padding::reuse): a tag that fits is written in its place and
// nothing else of the file moves; one that does not fit gets new room, which the next save that
// fits spends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "containers/byte_pool.h"
#include "containers/id3v2/tag_header.h"
#include "containers/save_options.h"
#include "saved_bytes.h"
#include "test_support.h"
#include "util/audio_input.h"
#include "util/save_audio.h"

namespace sonitag {
namespace {

const SaveOptions kReuse{Padding::reuse, 4};

// The tags of `file` with the primary tag's title set.
AudioTagSet titled(const Bytes& file, const std::string& title) {
  AudioTagSet set = test::read_set(file);
  GenericTag* primary = primary_tag(set);
  if (!primary) {
    set.add(GenericTag(primary_tag_format(set.kind)));
    primary = primary_tag(set);
  }
  primary->set_item(ItemKey::track_title, title);
  return set;
}

// True when the edit leaves every byte it keeps where it was, and the file as long as it was.
bool in_place(const Edit& edit) {
  if (edit.size() != edit.old_size()) return false;
  for (const Edit::Piece& piece : edit.pieces()) {
    if (piece.kept() && piece.at != piece.from) return false;
  }
  return true;
}

struct Saved {
  Bytes bytes;
  bool in_place;
};

Saved save(const Bytes& file, const AudioTagSet& set, const SaveOptions& options) {
  SpanSource source(file);
  auto edit = save_audio(set, source, options);
  EXPECT_TRUE(edit.ok()) << (edit.ok() ? "" : edit.error().text());
  if (!edit.ok()) return {file, false};
  auto bytes = edit->apply(source);
  EXPECT_TRUE(bytes.ok());
  return {bytes.ok() ? std::move(bytes).value() : file, in_place(*edit)};
}

std::string title_of(const Bytes& file) {
  AudioTagSet set = test::read_set(file);
  GenericTag* primary = primary_tag(set);
  const std::string* title = primary ? primary->first_text(ItemKey::track_title) : nullptr;
  return title ? *title : "<none>";
}

class ReusedRoom : public ::testing::TestWithParam<const char*> {};

TEST_P(ReusedRoom, ATagThatFitsStaysInPlaceAndOneThatGrowsGetsRoom) {
  const Bytes file = test::read_file(test::fixture(GetParam()));
  // The fixture's tag has room (its padding, or the room a first save gave it).
  Bytes roomy = save(file, titled(file, "First"), kReuse).bytes;
  Saved short_title = save(roomy, titled(roomy, "T"), kReuse);
  EXPECT_TRUE(short_title.in_place);
  EXPECT_EQ(title_of(short_title.bytes), "T");

  // Longer than any room: the tag moves what follows it once, then has room again.
  const std::string long_title(3000, 'x');
  Saved grown = save(short_title.bytes, titled(short_title.bytes, long_title), kReuse);
  EXPECT_FALSE(grown.in_place);
  Saved longer = save(grown.bytes, titled(grown.bytes, long_title + std::string(500, 'y')), kReuse);
  EXPECT_TRUE(longer.in_place);
  EXPECT_EQ(title_of(longer.bytes), long_title + std::string(500, 'y'));
  // Saved again as it is, nothing changes.
  EXPECT_EQ(save(longer.bytes, test::read_set(longer.bytes), kReuse).bytes, longer.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReusedRoom,
                         ::testing::Values("mutagen_v24.mp3", "plain.mp3", "mutagen_v23.mp3", "flac_mutagen.flac",
                                           "flac_no_padding.flac", "m4a_faststart.m4a", "m4a_moov_end.m4a",
                                           "no_udta.m4a", "opus_opusenc.opus", "opus_mutagen.opus",
                                           "mutagen_id3_before_data.wav", "plain.aiff", "plain.tta", "mutagen.tta"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// How many pages of 4 KiB differ between two files of one length: what a commit in place writes.
size_t changed_pages(const Bytes& a, const Bytes& b) {
  EXPECT_EQ(a.size(), b.size());
  size_t pages = 0;
  for (size_t at = 0; at < std::min(a.size(), b.size()); at += 4096) {
    size_t end = std::min({at + 4096, a.size(), b.size()});
    if (!std::equal(a.begin() + static_cast<std::ptrdiff_t>(at), a.begin() + static_cast<std::ptrdiff_t>(end),
                    b.begin() + static_cast<std::ptrdiff_t>(at))) {
      ++pages;
    }
  }
  return pages;
}

// The pictures come first, the texts next to the room: once a file is laid out so, a longer
// title changes a few pages (the size of the list before the pictures, the texts after them, an
// Ogg page's checksum), not the 100 KiB picture.
TEST_P(ReusedRoom, ALaterTextChangeLeavesThePicturesWhereTheyAre) {
  const Bytes file = test::read_file(test::fixture(GetParam()));
  AudioTagSet set = titled(file, "First");
  Bytes image(100 * 1024, 0x5A);
  const Bytes png_head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::copy(png_head.begin(), png_head.end(), image.begin());
  primary_tag(set)->pictures().push_back(
      EmbeddedPicture{picture_bytes(image), std::nullopt, PictureFormat::of(PictureFormat::Type::png), kPictureFrontCover});
  Bytes laid_out = save(file, set, kReuse).bytes;
  Saved longer = save(laid_out, titled(laid_out, "A longer title than the first"), kReuse);
  EXPECT_TRUE(longer.in_place);
  EXPECT_LE(changed_pages(laid_out, longer.bytes), 3u);
}

TEST(ReuseRule, ANewTagGetsRoomByTheSizeOfTheAudio) {
  const Bytes file = test::read_file(test::fixture("plain.mp3"));
  Bytes saved = save(file, titled(file, "T"), kReuse).bytes;
  auto header = id3v2::parse_header(saved);
  ASSERT_TRUE(header.ok());
  // TIT2 with one byte of text: 10 bytes of frame header, the encoding byte and the text.
  EXPECT_EQ(header->body_size, 12 + new_room(file.size()));
  EXPECT_EQ(new_room(0), 1024u);
  EXPECT_EQ(new_room(20'000'000), 1024u + 20'000u);
  EXPECT_EQ(new_room(2'000'000'000), 256u * 1024);
}

TEST(ReuseRule, RoomFarLargerThanTheTagIsGivenBack) {
  EXPECT_EQ(padding_to_reuse(5000, 1000, 0), 4000u);
  // More than 1 MiB and a hundredth of the audio left empty: laid out anew.
  EXPECT_EQ(padding_to_reuse(3 << 20, 1000, 0), new_room(0));
  EXPECT_EQ(padding_to_reuse(3 << 20, 1000, 300 << 20), (3u << 20) - 1000);
  EXPECT_EQ(padding_to_reuse(1000, 1001, 0), new_room(0));
}

TEST(ReuseRule, Version23IsWrittenWhereAsked) {
  const Bytes file = test::read_file(test::fixture("mutagen_v24.mp3"));
  Bytes saved = save(file, titled(file, "T"), SaveOptions{Padding::reuse, 3}).bytes;
  auto header = id3v2::parse_header(saved);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->major, 3);
  EXPECT_EQ(title_of(saved), "T");
}

}  // namespace
}  // namespace sonitag
