/*
 * Checks parsing, building and saving of the 128-byte ID3v1 block against byte layouts written out
 * by hand. The helpers lay out such a block with its fixed-width fields and turn a parsed tag into
 * key and text pairs that compare in order. Some tests go one way, from bytes to items or from
 * items to bytes; others feed the output of a build or save back in, to show that a second pass
 * changes nothing. The last tests settle where in a stream a block counts as a tag.
 */
#include <gtest/gtest.h>

#include "containers/id3v1/id3v1.h"
#include "test_support.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::repeated;

// A field padded with zeros to its width.
Bytes field(std::string_view text, size_t width) {
  Bytes out = bytes_of(text);
  // resize cuts as well as pads, so a text longer than width would lose its tail here.
  out.resize(width, 0);
  return out;
}

// The parts add up to 3 + 30 + 30 + 30 + 4 + 28 + 3 = 128 bytes. The zero before the track byte
// marks the comment as 28 bytes with a track number behind it.
Bytes block(std::string_view title, std::string_view comment, uint8_t track, uint8_t genre) {
  return bytes_of("TAG", field(title, 30), field("Artist", 30), field("Album", 30), "1999", field(comment, 28),
                  {0, track, genre});
}

std::vector<std::pair<ItemKey, std::string>> items_of(const GenericTag& tag) {
  std::vector<std::pair<ItemKey, std::string>> out;
  // Each item has to hold text, since text() is dereferenced directly.
  for (const TagItem& item : tag.items()) out.emplace_back(item.key, *item.text());
  return out;
}

TEST(Id3v1, ReadsTheV11Layout) {
  GenericTag tag = id3v1::parse_tag(block("Title   ", "Note", 7, 17));
  EXPECT_EQ(items_of(tag), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::track_title, "Title"},
                                                                          {ItemKey::track_artist, "Artist"},
                                                                          {ItemKey::album_title, "Album"},
                                                                          {ItemKey::year, "1999"},
                                                                          {ItemKey::comment, "Note"},
                                                                          {ItemKey::track_number, "7"},
                                                                          {ItemKey::genre, "Rock"}}));
}

TEST(Id3v1, ReadsV10CommentsAndLatin1) {
  const char* comment = "a comment that fills 30 bytes!";
  // The comment takes all 30 bytes, so a letter sits where the zero marker would be and no track
  // number is read. The blank artist, album and year and the genre byte 255 yield no items.
  Bytes v10 = bytes_of("TAG", field("Caf\xE9", 30), repeated(64, 0), comment, {255});
  GenericTag tag = id3v1::parse_tag(v10);
  EXPECT_EQ(items_of(tag), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::track_title, "Caf\u00E9"},
                                                                          {ItemKey::comment, comment}}));
}

TEST(Id3v1, WritesTheLayoutWithGenreByte) {
  GenericTag tag(TagFormat::id3v1);
  tag.push(TagItem::of_text(ItemKey::track_title, "A title that is much longer than thirty bytes"));
  tag.push(TagItem::of_text(ItemKey::year, "12345"));
  tag.push(TagItem::of_text(ItemKey::comment, "Caf\u00E9 \u4E2D"));
  tag.push(TagItem::of_text(ItemKey::track_number, "300"));
  tag.push(TagItem::of_text(ItemKey::genre, "Rock"));
  auto built = id3v1::build_tag(tag);
  ASSERT_TRUE(built.has_value());
  // The title is cut to 30 bytes and the year to 4, the character outside Latin-1 becomes a
  // question mark, and 300 does not fit the track byte, which stays 0. The 60 zeros are the absent
  // artist and album.
  EXPECT_EQ(*built, bytes_of("TAG", "A title that is much longer th", repeated(60, 0), "1234",
                             field("Caf\xE9 ?", 28), {0, 0, 17}));
}

// A text cut at the field's width must not end in a space, which the next read would drop.
TEST(Id3v1, ACutTextReadsBackAsWritten) {
  GenericTag tag(TagFormat::id3v1);
  tag.push(TagItem::of_text(ItemKey::comment, "twenty-seven characters ok! and more"));
  Bytes block = *id3v1::build_tag(tag);
  // The comment starts at 3 + 3 * 30 + 4 = 97. Its 28th character is a space, so 27 characters and
  // a zero are stored.
  EXPECT_EQ(Bytes(block.begin() + 97, block.begin() + 125), field("twenty-seven characters ok!", 28));
  EXPECT_EQ(*id3v1::build_tag(id3v1::parse_tag(block)), block);
}

TEST(Id3v1, GenreByteFromNameNumberOrNothing) {
  // Names match by exact case and numbers must fit a byte; 255 stands for no genre.
  const std::pair<const char*, int> rows[] = {{"Rock", 17}, {"rock", 255}, {"Psybient", 191}, {"42", 42},
                                              {"256", 255}, {"Unheard of", 255}};
  for (const auto& [genre, byte] : rows) {
    GenericTag tag(TagFormat::id3v1);
    tag.push(TagItem::of_text(ItemKey::genre, genre));
    EXPECT_EQ(id3v1::build_tag(tag)->at(127), byte) << genre;
  }
}

TEST(Id3v1, SaveReplacesAppendsOrRemoves) {
  Bytes audio = bytes_of({0xFF, 0xFB, 0x90, 0x00}, repeated(200, 0x55));
  GenericTag tag(TagFormat::id3v1);
  tag.push(TagItem::of_text(ItemKey::track_title, "T"));

  Bytes appended = *id3v1::save_tag(tag, audio);
  ASSERT_EQ(appended.size(), audio.size() + 128);
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), appended.begin()));
  EXPECT_TRUE(id3v1::ends_with_tag(appended));

  // Replacing takes the old 128 bytes out first, so saving the same tag twice does not grow the
  // file.
  Bytes replaced = *id3v1::save_tag(tag, appended);
  EXPECT_EQ(replaced, appended);

  Bytes removed = *id3v1::save_tag(GenericTag(TagFormat::id3v1), appended);
  EXPECT_EQ(removed, audio);
  EXPECT_EQ(*id3v1::save_tag(GenericTag(TagFormat::id3v1), audio), audio);
}

TEST(Id3v1, AnEmptyTagStaysBlankWhereTheAudioWouldReadAsATag) {
  // Audio whose last 128 bytes start with "TAG": without a tag after them, they would be one.
  Bytes audio = bytes_of({0xFF, 0xFB, 0x90, 0x00}, repeated(20, 0x55), "TAG", repeated(125, 0x55));
  // Removing the block outright would expose the "TAG" inside the audio, so a blank block stays
  // behind as a shield.
  Bytes cleared = *id3v1::save_tag(GenericTag(TagFormat::id3v1), bytes_of(audio, block("T", "", 0, 255)));
  EXPECT_EQ(cleared, bytes_of(audio, "TAG", repeated(124, 0), {255}));
  SpanSource source(cleared);
  auto back = id3v1::read_trailing_tag(source);
  ASSERT_TRUE(back.ok() && back->has_value());
  EXPECT_TRUE((*back)->empty());
  EXPECT_EQ(*id3v1::save_tag(GenericTag(TagFormat::id3v1), cleared), cleared);
}

TEST(Id3v1, ReadsOnlyATagAfterTheGivenOffset) {
  Bytes bytes = bytes_of(block("T", "", 0, 255), repeated(10, 0));
  Bytes tagged = bytes_of(repeated(10, 0), block("T", "", 0, 255));
  SpanSource misplaced(bytes), source(tagged);
  EXPECT_FALSE(id3v1::read_trailing_tag(misplaced)->has_value());
  EXPECT_TRUE(id3v1::read_trailing_tag(source)->has_value());
  // The tag starts at offset 10, so a search that may begin no earlier than 11 must not find it.
  EXPECT_FALSE(id3v1::read_trailing_tag(source, 11)->has_value());
}

}  // namespace
}  // namespace sonitag
