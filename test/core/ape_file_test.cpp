// APE tags in their containers: where reading finds them, where saving puts them, what happens to
// the other tags of the file, and the stream headers that must be whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "ape_bytes.h"
#include "containers/ape/ape_file.h"
#include "containers/id3v1/id3v1.h"
#include "containers/save_tag.h"
#include "id3v2_test_util.h"
#include "util/audio_input.h"
#include "util/operations.h"
#include "util/save_audio.h"
#include "counting_source.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::ape_item;
using test::ape_tag;
using test::bytes_of;
using test::fixture;
using test::le32;
using test::read_file;
using test::read_set;

std::vector<TagFormat> formats_of(const AudioTagSet& set) {
  std::vector<TagFormat> formats;
  for (const GenericTag& tag : set.tags) formats.push_back(tag.format());
  return formats;
}

// The value of the first item of a key the field mapping does not know.
ItemValue value_of_key(const GenericTag& tag, std::string_view native) {
  for (const TagItem& item : tag.items()) {
    if (item.native_key == native) return item.value;
  }
  return ItemValue::of_text("<missing>");
}

std::string first_text(const GenericTag& tag, ItemKey key) {
  const std::string* text = tag.first_text(key);
  return text ? *text : "<missing>";
}

bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

Bytes prefix(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)); }
Bytes suffix(const Bytes& bytes, size_t n) { return Bytes(bytes.end() - static_cast<std::ptrdiff_t>(n), bytes.end()); }

GenericTag titled(std::string title) {
  GenericTag tag(TagFormat::ape);
  tag.push(TagItem::of_text(ItemKey::track_title, std::move(title)));
  return tag;
}

Bytes id3v1_block(std::string title) {
  GenericTag tag(TagFormat::id3v1);
  tag.push(TagItem::of_text(ItemKey::track_title, std::move(title)));
  return *id3v1::build_tag(tag);
}

// Saves one tag, checks that a second save gives the same bytes, and returns the result.
Bytes save_twice(const GenericTag& tag, const Bytes& file) {
  auto once = save_tag(tag, file);
  EXPECT_TRUE(once.ok()) << (once.ok() ? "" : once.error().text());
  if (!once.ok()) return {};
  auto twice = save_tag(tag, *once);
  EXPECT_TRUE(twice.ok());
  if (twice.ok()) {
    EXPECT_EQ(*twice, *once);
  }
  return *once;
}

TEST(ApeFiles, FixturesOfTheEncodersAreRead) {
  AudioTagSet wavpack = read_set(read_file(fixture("wavpack_tagged.wv")));
  EXPECT_EQ(wavpack.kind, ContainerKind::wavpack);
  ASSERT_EQ(formats_of(wavpack), std::vector<TagFormat>{TagFormat::ape});
  const GenericTag& tag = wavpack.tags[0];
  EXPECT_EQ(first_text(tag, ItemKey::track_title), "WV Title");
  EXPECT_EQ(first_text(tag, ItemKey::album_artist), "WV Band");
  EXPECT_EQ(first_text(tag, ItemKey::track_total), "12");
  EXPECT_EQ(first_text(tag, ItemKey::disc_number), "1");
  EXPECT_EQ(value_of_key(tag, "Composer"), ItemValue::of_text("Somebody"));
  EXPECT_EQ(tag.pictures().size(), 1u);  // its cover item, as ape_cover_test.cpp reads it

  AudioTagSet musepack = read_set(read_file(fixture("musepack_tagged.mpc")));
  EXPECT_EQ(musepack.kind, ContainerKind::musepack);
  ASSERT_EQ(formats_of(musepack), std::vector<TagFormat>{TagFormat::ape});
  EXPECT_EQ(first_text(musepack.tags[0], ItemKey::track_number), "5");

  EXPECT_TRUE(read_set(read_file(fixture("plain.wv"))).tags.empty());
  EXPECT_TRUE(read_set(read_file(fixture("plain.mpc"))).tags.empty());
}

TEST(ApeFiles, AnMp3KeepsItsThreeTagsEachInItsPlace) {
  Bytes mp3 = read_file(fixture("ape_id3_mixed.mp3"));
  AudioTagSet set = read_set(mp3);
  ASSERT_EQ(formats_of(set), (std::vector<TagFormat>{TagFormat::id3v2, TagFormat::ape, TagFormat::id3v1}));
  EXPECT_EQ(first_text(set.tags[1], ItemKey::track_title), "APE Title");
  EXPECT_EQ(first_text(set.tags[1], ItemKey::album_artist), "APE Band");

  set.tags[0].set_item(ItemKey::track_title, "New ID3 title");
  auto saved = save_audio(set, mp3);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  auto again = save_audio(read_set(*saved), *saved);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *saved);

  AudioTagSet back = read_set(*saved);
  ASSERT_EQ(formats_of(back), (std::vector<TagFormat>{TagFormat::id3v2, TagFormat::ape, TagFormat::id3v1}));
  EXPECT_EQ(first_text(back.tags[0], ItemKey::track_title), "New ID3 title");
  EXPECT_EQ(first_text(back.tags[1], ItemKey::track_title), "APE Title");
  EXPECT_EQ(value_of_key(back.tags[1], "Website"), ItemValue::of_locator("http://example.org/"));
  EXPECT_EQ(suffix(*saved, 128), suffix(mp3, 128));
  EXPECT_TRUE(std::equal(saved->end() - 160, saved->end() - 152, "APETAGEX"));
  EXPECT_TRUE(contains(*saved, read_file(fixture("plain.mp3"))));
}

TEST(ApeFiles, ANewTagGoesToTheEndBeforeAnId3v1Tag) {
  Bytes audio = read_file(fixture("plain.wv"));
  Bytes saved = save_twice(titled("First"), audio);
  ASSERT_EQ(prefix(saved, audio.size()), audio);
  EXPECT_EQ(Bytes(saved.begin() + static_cast<std::ptrdiff_t>(audio.size()), saved.end()),
            ape_tag({ape_item("Title", "First")}));

  Bytes with_v1 = bytes_of(audio, id3v1_block("V1"));
  Bytes saved_v1 = save_twice(titled("First"), with_v1);
  EXPECT_EQ(saved_v1, bytes_of(audio, ape_tag({ape_item("Title", "First")}), id3v1_block("V1")));

  // Replacing the tag keeps the audio and the ID3v1 tag where they were; clearing removes it.
  EXPECT_EQ(save_twice(titled("Second"), saved_v1), bytes_of(audio, ape_tag({ape_item("Title", "Second")}), id3v1_block("V1")));
  EXPECT_EQ(save_twice(GenericTag(TagFormat::ape), saved_v1), with_v1);
}

TEST(ApeFiles, AVersion1TagIsReplacedByAVersion2Tag) {
  Bytes audio = read_file(fixture("plain.mpc"));
  Bytes file = bytes_of(audio, test::ape_v1_tag({ape_item("Title", "Old")}));
  AudioTagSet set = read_set(file);
  ASSERT_EQ(formats_of(set), std::vector<TagFormat>{TagFormat::ape});
  EXPECT_EQ(save_twice(set.tags[0], file), bytes_of(audio, ape_tag({ape_item("Title", "Old")})));
}

TEST(ApeFiles, ATagAfterTheLeadingTagsIsMovedToTheEnd) {
  Bytes stream = test::monkeys_audio();
  Bytes file = bytes_of(ape_tag({ape_item("Title", "Front"), ape_item("Lock", "kept", 1)}), stream);
  SpanSource source(file);
  auto tags = test::read_tags(source, ContainerKind::ape);
  ASSERT_TRUE(tags.ok()) << tags.error().text();
  ASSERT_EQ(tags->size(), 1u);
  EXPECT_EQ(first_text((*tags)[0], ItemKey::track_title), "Front");

  auto saved = ape::save_tag(titled("Back"), file, ContainerKind::ape);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(*saved, bytes_of(stream, ape_tag({ape_item("Title", "Back"), ape_item("Lock", "kept", 1)})));
}

TEST(ApeFiles, ReadOnlyItemsAndTheReadOnlyFlagSurviveWritingAndClearing) {
  Bytes audio = read_file(fixture("plain.wv"));
  Bytes file = bytes_of(audio, ape_tag({ape_item("Title", "Locked", 1), ape_item("Album", "Open")}, 1));
  AudioTagSet set = read_set(file);
  ASSERT_EQ(set.tags.size(), 1u);
  set.tags[0].set_item(ItemKey::track_title, "Changed");
  set.tags[0].set_item(ItemKey::album_title, "Changed too");
  EXPECT_EQ(save_twice(set.tags[0], file),
            bytes_of(audio, ape_tag({ape_item("Title", "Locked", 1), ape_item("Album", "Changed too")}, 1)));
  EXPECT_EQ(save_twice(GenericTag(TagFormat::ape), file), bytes_of(audio, ape_tag({ape_item("Title", "Locked", 1)}, 1)));
}

TEST(ApeFiles, MonkeysAudioFilesReadAndSaveAllTheirTags) {
  Bytes stream = test::monkeys_audio();
  Bytes file = bytes_of(stream, ape_tag({ape_item("Title", "MAC title")}), id3v1_block("V1"));
  AudioTagSet set = read_set(file);
  EXPECT_EQ(set.kind, ContainerKind::ape);
  ASSERT_EQ(formats_of(set), (std::vector<TagFormat>{TagFormat::ape, TagFormat::id3v1}));
  primary_tag(set)->set_item(ItemKey::genre, "Ambient");
  auto saved = save_audio(set, file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(*saved, bytes_of(stream, ape_tag({ape_item("Title", "MAC title"), ape_item("Genre", "Ambient")}),
                             id3v1_block("V1")));
}

// A leading ID3v2 tag is read into the set so that saving can remove it (APE) or refuse it
// (Musepack, when it holds anything).
TEST(ApeFiles, LeadingId3v2TagsAreRemovedFromApeAndRefusedInMusepack) {
  Bytes musepack = read_file(fixture("musepack_id3v2.mpc"));
  AudioTagSet set = read_set(musepack);
  ASSERT_EQ(formats_of(set), (std::vector<TagFormat>{TagFormat::id3v2, TagFormat::ape}));
  auto refused = save_audio(set, musepack);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "Attempted to write a tag to a format that does not support it");
  set.tags[0] = GenericTag(TagFormat::id3v2);
  auto emptied = save_audio(set, musepack);
  ASSERT_TRUE(emptied.ok()) << emptied.error().text();
  EXPECT_TRUE(std::equal(emptied->begin(), emptied->begin() + 4, "MPCK"));

  size_t id3v2_size = musepack.size() - read_file(fixture("musepack_tagged.mpc")).size();
  Bytes stream = test::monkeys_audio();
  Bytes ape_file = bytes_of(prefix(musepack, id3v2_size), stream, ape_tag({ape_item("Title", "T")}));
  AudioTagSet ape_set = read_set(ape_file);
  ASSERT_EQ(formats_of(ape_set), (std::vector<TagFormat>{TagFormat::id3v2, TagFormat::ape}));
  auto stripped = save_audio(ape_set, ape_file);
  ASSERT_TRUE(stripped.ok()) << stripped.error().text();
  EXPECT_EQ(*stripped, bytes_of(stream, ape_tag({ape_item("Title", "T")})));
}

// Stream headers that are damaged beyond use, each beside a sound one of the same kind.
struct HeaderCase {
  const char* name;
  Bytes file;
  bool readable;
};

Bytes old_monkeys_audio(uint32_t sample_rate) {
  return bytes_of("MAC ", {0x82, 0x0F}, {0xD0, 0x07, 0, 0}, {1, 0}, le32(sample_rate), le32(32), le32(0), le32(1),
                  le32(100), test::repeated(40, 0x5A));
}

std::vector<HeaderCase> header_cases() {
  Bytes mac = test::monkeys_audio();
  Bytes wavpack = read_file(fixture("plain.wv"));
  Bytes musepack = read_file(fixture("plain.mpc"));
  Bytes no_sample_rate = mac;
  std::fill(no_sample_rate.begin() + 72, no_sample_rate.begin() + 76, 0);
  return {
      {"monkeys_audio_3990", mac, true},
      {"monkeys_audio_3970", old_monkeys_audio(8000), true},
      {"mac_shorter_than_its_header", prefix(mac, 60), false},
      {"mac_old_header_cut", prefix(old_monkeys_audio(8000), 20), false},
      {"mac_without_space", bytes_of("MACX", Bytes(mac.begin() + 4, mac.end())), false},
      {"mac_zero_sample_rate", no_sample_rate, false},
      {"mac_descriptor_beyond_file", bytes_of(prefix(mac, 8), le32(0x7FFFFFFF), Bytes(mac.begin() + 12, mac.end())), false},
      {"wavpack", wavpack, true},
      {"wavpack_block_header_cut", prefix(wavpack, 20), false},
      {"musepack_sv8", musepack, true},
      {"musepack_sv7", bytes_of("MP+", {0x17}, test::repeated(60, 0)), true},
      {"musepack_sv7_header_cut", bytes_of("MP+", {0x17}, test::repeated(10, 0)), false},
      {"musepack_packet_beyond_file", bytes_of("MPCKSH", {0x8F, 0xFF, 0x7F}, test::repeated(20, 0)), false},
      {"musepack_packet_key_lower_case", bytes_of("MPCKsh", {0x0D}, test::repeated(20, 0)), false},
  };
}

TEST(ApeFiles, DamagedStreamHeadersFailTheRead) {
  for (const HeaderCase& c : header_cases()) {
    SCOPED_TRACE(c.name);
    SpanSource source(c.file);
    auto set = read_audio(source);
    EXPECT_EQ(set.ok(), c.readable);
    if (!set.ok()) {
      EXPECT_EQ(set.error().message(), "Failed to read audio file");
    }
  }
}

// A Musepack SV8 stream of 140 bytes whose header packet (130 bytes) holds "TAG" 128 bytes before
// the end of the file, then one audio packet.
Bytes musepack_with_tag_text_in_header() {
  Bytes header = bytes_of("MPCKSH", {0x7E}, test::repeated(5, 0), "TAGHeader", test::repeated(109, 0));
  return bytes_of(header, "AP", {0x0A}, test::repeated(7, 0x5A));
}

TEST(ApeFiles, TagTextInsideTheStreamHeaderIsNoId3v1Tag) {
  Bytes file = musepack_with_tag_text_in_header();
  ASSERT_EQ(file.size(), 140u);
  AudioTagSet set = read_set(file);
  EXPECT_EQ(set.kind, ContainerKind::musepack);
  EXPECT_TRUE(set.tags.empty());

  // Neither writer of the end of the file takes those bytes for a tag to replace: both append.
  Bytes saved = save_twice(titled("T"), file);
  EXPECT_EQ(saved, bytes_of(file, ape_tag({ape_item("Title", "T")})));
  AudioTagSet back = read_set(saved);
  ASSERT_EQ(formats_of(back), std::vector<TagFormat>{TagFormat::ape});
  EXPECT_EQ(first_text(back.tags[0], ItemKey::track_title), "T");
  GenericTag v1(TagFormat::id3v1);
  v1.push(TagItem::of_text(ItemKey::track_title, "V1"));
  EXPECT_EQ(save_twice(v1, file), bytes_of(file, id3v1_block("V1")));
  // Removing that ID3v1 tag again leaves the header's "TAG" as the header's.
  auto removed = test::saved_in(ContainerKind::musepack, GenericTag(TagFormat::id3v1), bytes_of(file, id3v1_block("V1")));
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, file);

  // A tag may begin right where the header ends, not a byte before.
  EXPECT_EQ(formats_of(read_set(bytes_of(prefix(file, 130), id3v1_block("V1")))), std::vector<TagFormat>{TagFormat::id3v1});
  EXPECT_TRUE(read_set(bytes_of(prefix(file, 129), id3v1_block("V1"))).tags.empty());
}

// An MP3 whose APE tag follows its leading ID3v2 tag and whose last 128 bytes begin with "TAG"
// inside that APE tag, then 60 bytes of audio: those bytes are a piece of the APE tag, no ID3v1
// tag, and a save that took them for one would cut the APE tag.
TEST(ApeFiles, TagTextInsideTheTagAfterTheLeadingTagIsNoId3v1Tag) {
  Bytes leading = id3v2::testing::tag_bytes(4, id3v2::testing::frame_v24("TIT2", id3v2::testing::text_body(3, "Lead")));
  Bytes front = ape_tag({ape_item("Title", "Front"), ape_item("Note", "TAG" + std::string(33, 'x'))});
  Bytes audio = bytes_of({0xFF, 0xFB, 0x90, 0x64}, test::repeated(56, 0x11));
  Bytes file = bytes_of(leading, front, audio);
  ASSERT_TRUE(std::equal(file.end() - 128, file.end() - 125, "TAG"));
  ASSERT_EQ(formats_of(read_set(file)), (std::vector<TagFormat>{TagFormat::id3v2, TagFormat::ape}));

  // The APE tag moves to the end or goes, and the audio stays whole; clearing removes the ID3v2
  // tag, the primary one, and moves the APE tag whole.
  EXPECT_EQ(save_twice(titled("Back"), file), bytes_of(leading, audio, ape_tag({ape_item("Title", "Back")})));
  EXPECT_EQ(save_twice(GenericTag(TagFormat::ape), file), bytes_of(leading, audio));
  auto cleared = clear_tags_to_buffer(file);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, bytes_of(audio, front));
}

TEST(ApeFiles, AnEndTagReachingIntoTheStreamHeaderIsRefusedByReadAndSave) {
  // A well-formed tag of one item and a footer whose item starts 20 bytes before the header ends.
  Bytes file = bytes_of(prefix(musepack_with_tag_text_in_header(), 110), le32(21), le32(0), "Title", {0},
                        test::repeated(21, 'v'), test::ape_header_of(2000, 21 + 14 + 32, 1, 0));
  SpanSource source(file);
  EXPECT_FALSE(read_audio(source).ok());
  auto saved = ape::save_tag(titled("New"), file, ContainerKind::musepack);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text(), "Ape: APE tag has an invalid size (> file size)");
}

// A Musepack SV8 stream of 151 bytes: the header packet, then an audio packet that holds "TAG"
// 128 bytes before its end.
Bytes musepack_ending_in_tag_text() {
  return bytes_of("MPCKSH", {0x0D}, test::repeated(10, 0), "AP", {0x81, 0x06}, {0x5A, 0x5A}, "TAG",
                  test::repeated(125, 0x5A));
}

TEST(ApeFiles, RemovingTheEndTagLeavesAnEmptyOneWhereTheStreamWouldReadAsATag) {
  Bytes stream = musepack_ending_in_tag_text();
  ASSERT_EQ(stream.size(), 151u);
  // On its own, the end of that stream is an ID3v1 tag; with an APE tag after it, it is audio.
  ASSERT_EQ(formats_of(read_set(stream)), std::vector<TagFormat>{TagFormat::id3v1});
  Bytes tagged = bytes_of(stream, ape_tag({ape_item("Title", "T")}));
  ASSERT_EQ(formats_of(read_set(tagged)), std::vector<TagFormat>{TagFormat::ape});

  // Removing the tag would make those bytes a tag that the next save writes over.
  Bytes cleared = save_twice(GenericTag(TagFormat::ape), tagged);
  EXPECT_EQ(cleared, bytes_of(stream, ape_tag({})));
  AudioTagSet back = read_set(cleared);
  ASSERT_EQ(formats_of(back), std::vector<TagFormat>{TagFormat::ape});
  EXPECT_TRUE(back.tags[0].empty());

  // So would another tag's footer right before the removed tag.
  Bytes plain = prefix(stream, 17);
  Bytes stacked = bytes_of(plain, ape_tag({ape_item("Title", "A")}), ape_tag({ape_item("Title", "B")}));
  EXPECT_EQ(save_twice(GenericTag(TagFormat::ape), stacked), bytes_of(plain, ape_tag({ape_item("Title", "A")}), ape_tag({})));

  // An ID3v1 tag after the removed tag stays the last 128 bytes: the tag goes.
  Bytes with_v1 = bytes_of(stream, ape_tag({ape_item("Title", "T")}), id3v1_block("V1"));
  EXPECT_EQ(save_twice(GenericTag(TagFormat::ape), with_v1), bytes_of(stream, id3v1_block("V1")));
}

TEST(ApeFiles, AWavPackStreamTellsAnID3v1TagBeforeTheEndTagFromStreamBytes) {
  // mutagen saves an APE tag after an ID3v1 tag: the blocks end before it, so it is a tag, and
  // removing the APE tag leaves it the file's ID3v1 tag.
  Bytes wavpack = read_file(fixture("plain.wv"));
  Bytes mutagen_layout = bytes_of(wavpack, id3v1_block("V1"), ape_tag({ape_item("Title", "T")}));
  EXPECT_EQ(save_twice(GenericTag(TagFormat::ape), mutagen_layout), bytes_of(wavpack, id3v1_block("V1")));

  // "TAG" 128 bytes before the tag inside the last block is audio: an empty tag keeps it there.
  Bytes tag_in_block = wavpack;
  std::copy_n("TAG", 3, tag_in_block.end() - 128);
  Bytes tagged = bytes_of(tag_in_block, ape_tag({ape_item("Title", "T")}));
  EXPECT_EQ(save_twice(GenericTag(TagFormat::ape), tagged), bytes_of(tag_in_block, ape_tag({})));
}

TEST(ApeFiles, AReadTouchesOnlyTheHeadersAndTheTags) {
  Bytes wavpack = read_file(fixture("plain.wv"));
  Bytes tag = ape_tag({ape_item("Title", "Long"), ape_item("Comment", std::string(4000, 'c'))});
  Bytes file = bytes_of(wavpack, Bytes(4 * 1024 * 1024, 0x33), tag, id3v1_block("V1"));
  SpanSource memory(file);
  test::CountingSource source(memory);
  auto set = read_audio(source);
  ASSERT_TRUE(set.ok());
  ASSERT_EQ(set->tags.size(), 2u);
  // Identification's window, the block header, the ID3v1 tag, the footer and the tag itself.
  EXPECT_LE(source.bytes_read(), tag.size() + 36 + 32 + 3 + 128 + 32 + 32);
}

}  // namespace
}  // namespace sonitag
