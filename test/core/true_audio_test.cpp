// True Audio files: the properties of the stream header, the check that keeps the tags at the end
// out of it, and the three tags of a file, each saved in its place.
#include <gtest/gtest.h>

#include "ape_bytes.h"
#include "containers/container_table.h"
#include "containers/id3v1/id3v1.h"
#include "containers/identify.h"
#include "containers/true_audio/true_audio_file.h"
#include "iff_test_chunks.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::ape_item;
using test::ape_tag;
using test::bytes_of;
using test::le32;
using test::read_file;
using test::read_set;
using test::repeated;

Bytes le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// A stream header of integer samples; its CRC is not checked, so it holds a marker here.
Bytes header(uint16_t channels, uint16_t bits, uint32_t rate, uint32_t samples, std::string_view crc = "CRC!") {
  return bytes_of("TTA1", le16(1), le16(channels), le16(bits), le32(rate), le32(samples), crc);
}

// A header, then a seek table and frames that nobody decodes: 2000 bytes.
Bytes stream(uint16_t channels, uint16_t bits, uint32_t rate, uint32_t samples) {
  return bytes_of(header(channels, bits, rate, samples), repeated(2000 - true_audio::kHeaderSize, 0x5A));
}

Bytes id3v1_block(std::string title) {
  GenericTag tag(TagFormat::id3v1);
  tag.push(TagItem::of_text(ItemKey::track_title, std::move(title)));
  return *id3v1::build_tag(tag);
}

Result<AudioProperties> properties_of(const Bytes& file) {
  SpanSource source(file);
  SONITAG_ASSIGN(std::optional<ContainerKind> kind, identify(source));
  EXPECT_EQ(kind, ContainerKind::true_audio);
  return read_audio_properties(source, ContainerKind::true_audio);
}

std::vector<TagFormat> formats_of(const AudioTagSet& set) {
  std::vector<TagFormat> formats;
  for (const GenericTag& tag : set.tags) formats.push_back(tag.format());
  return formats;
}

struct PropertiesCase {
  const char* name;
  Bytes file;
  AudioProperties expected;
};

AudioProperties tta(std::optional<uint32_t> rate, std::optional<uint32_t> channels, std::optional<uint32_t> bits,
                    std::optional<double> duration_ms, std::optional<uint32_t> bitrate) {
  AudioProperties audio;
  audio.codec = "TTA";
  audio.lossless = true;
  audio.sample_rate = rate;
  audio.channels = channels;
  audio.bits_per_sample = bits;
  audio.duration_ms = duration_ms;
  audio.duration_exact = duration_ms.has_value();  // a length that is not known is not exact
  audio.bitrate = bitrate;
  return audio;
}

TEST(TrueAudio, TheStreamHeaderGivesTheProperties) {
  // 2000 bytes over a quarter of a second are 64000 bits a second; the tags around them count for
  // nothing.
  const PropertiesCase cases[] = {
      {"16 bits stereo", stream(2, 16, 44100, 11025), tta(44100, 2, 16, 250, 64000)},
      {"24 bits mono", stream(1, 24, 8000, 2000), tta(8000, 1, 24, 250, 64000)},
      {"between an ID3v2 tag and APE and ID3v1 tags",
       bytes_of(test::id3_tag_bytes("T"), stream(2, 16, 44100, 11025), ape_tag({ape_item("Title", "T")}), id3v1_block("V1")),
       tta(44100, 2, 16, 250, 64000)},
      {"no samples", stream(2, 16, 44100, 0), tta(44100, 2, 16, 0, std::nullopt)},
      {"no bits per sample", stream(2, 0, 44100, 11025), tta(44100, 2, std::nullopt, 250, 64000)},
      {"no sample rate", stream(2, 16, 0, 11025), tta(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
      {"no channels", stream(0, 16, 44100, 11025), tta(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
      {"header cut short", bytes_of("TTA1", le16(1), le16(2), le16(16)),
       tta(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
  };
  for (const PropertiesCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto audio = properties_of(c.file);
    ASSERT_TRUE(audio.ok()) << audio.error().text();
    EXPECT_EQ(*audio, c.expected);
  }
}

TEST(TrueAudio, TheHeaderCheckGivesWhereTheHeaderEnds) {
  const Bytes file = bytes_of(repeated(10, 0), stream(2, 16, 44100, 11025));
  SpanSource source(file);
  auto end = true_audio::check_stream_header(source, 10);
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(*end, 10 + true_audio::kHeaderSize);

  const std::pair<Bytes, const char*> damaged[] = {
      {bytes_of("TTA2", repeated(40, 0)), "Tta: File missing magic signature"},
      {bytes_of("TTA1", repeated(true_audio::kHeaderSize - 5, 0)), "Tta: File header is incomplete"},
  };
  for (const auto& [bytes, text] : damaged) {
    SpanSource damaged_source(bytes);
    auto checked = true_audio::check_stream_header(damaged_source, 0);
    ASSERT_FALSE(checked.ok()) << text;
    EXPECT_EQ(checked.error().text(), text);
  }
}

// ID3v2 at the start (the primary tag), APE and ID3v1 at the end: a save of the primary tag
// changes the start alone, and each end tag is saved where it was.
TEST(TrueAudio, EachTagIsSavedInItsPlace) {
  const Bytes audio = stream(1, 16, 8000, 4000);
  const Bytes end_tags = bytes_of(ape_tag({ape_item("Title", "APE")}), id3v1_block("V1"));
  const Bytes file = bytes_of(test::id3_tag_bytes("Old"), audio, end_tags);
  AudioTagSet set = read_set(file);
  EXPECT_EQ(set.kind, ContainerKind::true_audio);
  ASSERT_EQ(formats_of(set), (std::vector<TagFormat>{TagFormat::id3v2, TagFormat::ape, TagFormat::id3v1}));
  ASSERT_EQ(primary_tag(set), &set.tags[0]);

  set.tags[0].set_item(ItemKey::track_title, "A new and longer title");
  auto saved = save_audio(set, file);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(*saved, bytes_of(test::id3_tag_bytes("A new and longer title"), audio, end_tags));
  auto again = save_audio(read_set(*saved), *saved);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *saved);

  // Without an ID3v2 tag, the file starts with its stream; the end tags are each replaced alone.
  GenericTag ape(TagFormat::ape);
  ape.push(TagItem::of_text(ItemKey::album_title, "Album"));
  auto ape_saved = test::saved_in(ContainerKind::true_audio, ape, bytes_of(audio, end_tags));
  ASSERT_TRUE(ape_saved.ok());
  EXPECT_EQ(*ape_saved, bytes_of(audio, ape_tag({ape_item("Album", "Album")}), id3v1_block("V1")));
  auto emptied = test::saved_in(ContainerKind::true_audio, GenericTag(TagFormat::id3v2), bytes_of(file));
  ASSERT_TRUE(emptied.ok());
  EXPECT_EQ(*emptied, bytes_of(audio, end_tags));
}

// "TAG" in the header's CRC 128 bytes before the end is a piece of the header, and an APE tag that
// reaches back into the header is refused rather than saved over it.
TEST(TrueAudio, TheTagsAtTheEndKeepOutOfTheStreamHeader) {
  const Bytes file = bytes_of(header(1, 16, 8000, 100, "xTAG"), repeated(125, 0x5A));
  ASSERT_EQ(file.size() - 128, 19u);
  AudioTagSet set = read_set(file);
  EXPECT_TRUE(set.tags.empty());
  GenericTag v1(TagFormat::id3v1);
  v1.push(TagItem::of_text(ItemKey::track_title, "V1"));
  auto saved = test::saved_in(ContainerKind::true_audio, v1, file);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, bytes_of(file, id3v1_block("V1")));

  // One item whose footer counts back to 10 bytes into the header.
  Bytes reaching = bytes_of(header(1, 16, 8000, 100), le32(7), le32(0), "Title", {0}, "vvvvvvv",
                            test::ape_header_of(2000, 7 + 14 + 32 + 12, 1, 0));
  SpanSource source(reaching);
  EXPECT_FALSE(read_audio(source).ok());
  GenericTag ape(TagFormat::ape);
  ape.push(TagItem::of_text(ItemKey::track_title, "New"));
  auto refused = test::saved_in(ContainerKind::true_audio, ape, reaching);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "Ape: APE tag has an invalid size (> file size)");
}

TEST(TrueAudio, FixturesOfFfmpegAndMutagenAreRead) {
  AudioTagSet tagged = read_set(read_file(test::fixture("mutagen.tta")));
  EXPECT_EQ(tagged.kind, ContainerKind::true_audio);
  ASSERT_EQ(formats_of(tagged), (std::vector<TagFormat>{TagFormat::id3v2, TagFormat::ape, TagFormat::id3v1}));
  EXPECT_EQ(*tagged.tags[0].first_text(ItemKey::track_title), "TTA Title \xC3\xA9");
  EXPECT_EQ(*tagged.tags[1].first_text(ItemKey::track_title), "FF Title");
  EXPECT_EQ(tagged.tags[0].pictures().size(), 2u);

  AudioTagSet ffmpeg = read_set(read_file(test::fixture("ffmpeg.tta")));
  ASSERT_EQ(formats_of(ffmpeg), std::vector<TagFormat>{TagFormat::ape});
  EXPECT_EQ(primary_tag(ffmpeg), nullptr);
  EXPECT_TRUE(read_set(read_file(test::fixture("plain.tta"))).tags.empty());
}

}  // namespace
}  // namespace sonitag
