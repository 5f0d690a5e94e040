// readMetadata's common fields: the native keys of each format that feed them, which of several
// keys wins, the values parsed from text, and the fallback from the primary tag to the others.
#include <gtest/gtest.h>

#include <functional>

#include "ape_bytes.h"
#include "containers/ape/ape_fields.h"
#include "containers/asf/asf_tag.h"
#include "containers/mp4/ilst_reader.h"
#include "containers/vorbis/vorbis_comments.h"
#include "flac_test_support.h"
#include "id3v2_test_util.h"
#include "mp4_test_atoms.h"
#include "util/common_fields.h"
#include "util/metadata_operations.h"

namespace sonitag {
namespace {

// The ID3v2 frame and tag builders, bytes_of and the string literals.
using namespace id3v2::testing;
using test::repeated;

// Wraps the frames in a version 4 tag and runs the real parser on it, so the frames must be built
// in the v2.4 form; the v2.3 test calls the parser itself. A failed parse is recorded as a test
// failure and an empty tag is returned, which lets the surrounding expression still finish.
GenericTag id3v2_tag(const Bytes& frames) {
  auto tag = id3v2::parse_tag(tag_bytes(4, frames));
  EXPECT_TRUE(tag.ok());
  return tag.ok() ? std::move(tag).value() : GenericTag(TagFormat::id3v2);
}

// Each field is one "KEY=value" text. The views must stay valid until the block is built, which
// holds for literals and for temporaries of the calling expression. A block that cannot be split
// leaves the tag empty.
GenericTag vorbis_tag(std::vector<std::string_view> fields) {
  GenericTag tag(TagFormat::vorbis_comments);
  auto block = vorbis::split_comment_block(test::comment_block("vendor", std::move(fields)));
  if (block) vorbis::add_fields(*block, tag);
  return tag;
}

GenericTag mp4_tag(const Bytes& items) { return mp4::parse_ilst(items); }

// Copies each value byte for byte into a text item, so a NUL inside it survives: "a1\0a2"s arrives
// as five bytes.
GenericTag ape_tag(std::vector<std::pair<std::string, std::string>> items) {
  std::vector<ape::RawItem> raw;
  for (auto& [key, value] : items) raw.push_back({key, ape::ValueType::text, false, Bytes(value.begin(), value.end())});
  return ape::generic_from_items(raw);
}

// Takes the tag by value so that its address stays good for the whole call. The tag is gone once
// the caller's expression ends, while the text fields compared below are strings of their own.
CommonFields common_of(GenericTag tag) { return common_fields({&tag}); }

using TextField = std::optional<std::string> CommonFields::*;

// One row: a builder for a tag, a reader for one field and the value expected there. The builder
// is a function, so parsing happens when the loop reaches the row. std::function gives one type to
// the different lambdas of field, gain and musicbrainz.
struct TextCase {
  const char* what;
  std::function<GenericTag()> tag;
  std::function<std::optional<std::string>(const CommonFields&)> field;
  std::optional<std::string> expected;
};

// Turns a member pointer into a reader that returns a copy of that field, nullopt included.
auto field(TextField member) {
  return [member](const CommonFields& common) { return common.*member; };
}
// A pointer to a member of a nested group cannot be written as a pointer to a member of
// CommonFields, so gain and musicbrainz each go through their group first.
auto gain(std::optional<std::string> ReplayGain::*member) {
  return [member](const CommonFields& common) { return common.replay_gain.*member; };
}
auto musicbrainz(std::optional<std::string> MusicBrainzIds::*member) {
  return [member](const CommonFields& common) { return common.musicbrainz.*member; };
}

// Builds a freeform item: the key is in the "name" atom under the "mean" namespace, not in the
// four-character atom type. Data type 1 marks the value as UTF-8 text.
Bytes itunes(std::string_view name, std::string_view text, uint32_t type = 1) {
  return test::atom("----", bytes_of(test::full_atom("mean", bytes_of("com.apple.iTunes")), test::full_atom("name", bytes_of(name)),
                                     test::data_atom(type, bytes_of(text))));
}

TEST(CommonFields, TextFieldsComeFromTheNativeKeysOfEachFormat) {
  // Texts with a NUL inside need the s suffix, since a plain literal converted to a string ends at
  // the first NUL. The album peak literal is in two pieces because "\00.9" would read the digit 0
  // as part of the octal escape. In the USLT row, encoding 1 and the language are followed by an
  // empty UTF-16 description (byte order mark, then two zero bytes) and a text with its own byte
  // order mark.
  const TextCase cases[] = {
      {"ID3v2 TPE3", [] { return id3v2_tag(frame_v24("TPE3", text_body(3, "Cond"))); }, field(&CommonFields::conductor), "Cond"},
      {"ID3v2 TPE4", [] { return id3v2_tag(frame_v24("TPE4", text_body(0, "Mix"))); }, field(&CommonFields::remixer), "Mix"},
      {"ID3v2 TIT3", [] { return id3v2_tag(frame_v24("TIT3", text_body(3, "Sub"))); }, field(&CommonFields::subtitle), "Sub"},
      {"ID3v2 TPUB", [] { return id3v2_tag(frame_v24("TPUB", text_body(3, "Lab"))); }, field(&CommonFields::label), "Lab"},
      {"ID3v2 TDOR", [] { return id3v2_tag(frame_v24("TDOR", text_body(3, "1970-01-02"))); }, field(&CommonFields::original_date), "1970-01-02"},
      {"ID3v2 TDRC", [] { return id3v2_tag(frame_v24("TDRC", text_body(3, "2004-03-14T10:00"))); }, field(&CommonFields::date), "2004-03-14T10:00"},
      {"ID3v2 TSO2", [] { return id3v2_tag(frame_v24("TSO2", text_body(3, "AA"))); }, field(&CommonFields::album_artist_sort), "AA"},
      {"ID3v2 TXXX, any case", [] { return id3v2_tag(frame_v24("TXXX", text_body(3, "catalognumber\0C-1"s))); }, field(&CommonFields::catalog_number), "C-1"},
      {"ID3v2 TXXX gain", [] { return id3v2_tag(frame_v24("TXXX", text_body(3, "replaygain_album_peak\0" "0.9"s))); }, gain(&ReplayGain::album_peak), "0.9"},
      {"ID3v2 UFID of MusicBrainz", [] { return id3v2_tag(frame_v24("UFID", bytes_of("http://musicbrainz.org", {0}, "rec-id"))); },
       musicbrainz(&MusicBrainzIds::recording), "rec-id"},
      {"ID3v2 UFID of another owner", [] { return id3v2_tag(frame_v24("UFID", bytes_of("http://other.example", {0}, "x"))); },
       musicbrainz(&MusicBrainzIds::recording), std::nullopt},
      {"ID3v2 USLT in UTF-16", [] { return id3v2_tag(frame_v24("USLT", bytes_of({1}, "eng", {0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'l', 0}))); },
       field(&CommonFields::lyrics), "l"},
      {"ID3v2 TXXX release track", [] { return id3v2_tag(frame_v24("TXXX", text_body(3, "MusicBrainz Release Track Id\0t"s))); },
       musicbrainz(&MusicBrainzIds::track), "t"},
      {"Vorbis lower case", [] { return vorbis_tag({"conductor=C"}); }, field(&CommonFields::conductor), "C"},
      {"Vorbis ORGANIZATION", [] { return vorbis_tag({"ORGANIZATION=Org"}); }, field(&CommonFields::label), "Org"},
      {"Vorbis ENCODED-BY", [] { return vorbis_tag({"ENCODED-BY=E"}); }, field(&CommonFields::encoded_by), "E"},
      {"Vorbis UNSYNCEDLYRICS", [] { return vorbis_tag({"UNSYNCEDLYRICS=la"}); }, field(&CommonFields::lyrics), "la"},
      {"Vorbis DATE", [] { return vorbis_tag({"DATE=1999-12-31"}); }, field(&CommonFields::date), "1999-12-31"},
      {"Vorbis release group", [] { return vorbis_tag({"MUSICBRAINZ_RELEASEGROUPID=g"}); }, musicbrainz(&MusicBrainzIds::release_group), "g"},
      {"MP4 \xA9grp", [] { return mp4_tag(test::text_item("\xA9grp", "G")); }, field(&CommonFields::grouping), "G"},
      {"MP4 \xA9too", [] { return mp4_tag(test::text_item("\xA9too", "Enc")); }, field(&CommonFields::encoded_by), "Enc"},
      {"MP4 soaa", [] { return mp4_tag(test::text_item("soaa", "S")); }, field(&CommonFields::album_artist_sort), "S"},
      {"MP4 freeform, any case", [] { return mp4_tag(itunes("replaygain_track_gain", "-1 dB")); }, gain(&ReplayGain::track_gain), "-1 dB"},
      {"MP4 freeform album id", [] { return mp4_tag(itunes("MusicBrainz Album Id", "rel")); }, musicbrainz(&MusicBrainzIds::release), "rel"},
      {"MP4 freeform ISRC", [] { return mp4_tag(itunes("ISRC", "US1")); }, field(&CommonFields::isrc), "US1"},
      {"APE MixArtist", [] { return ape_tag({{"MixArtist", "M"}}); }, field(&CommonFields::remixer), "M"},
      {"APE Year is the date", [] { return ape_tag({{"Year", "2001-05"}}); }, field(&CommonFields::date), "2001-05"},
      {"APE lower case", [] { return ape_tag({{"discsubtitle", "D"}}); }, field(&CommonFields::disc_subtitle), "D"},
      {"APE shares the Vorbis names", [] { return ape_tag({{"ALBUMARTISTSORT", "AS"}}); }, field(&CommonFields::album_artist_sort), "AS"},
  };
  // The label is printed on a mismatch, as all rows share this one line.
  for (const TextCase& c : cases) EXPECT_EQ(c.field(common_of(c.tag())), c.expected) << c.what;
}

// Formats carry several values in different ways: NUL-separated in one ID3v2 frame or APE item,
// repeated fields in Vorbis comments, several data atoms in one MP4 item. Each must come out as
// the same ordered list.
TEST(CommonFields, ListsTakeEveryValueOfTheirKey) {
  using List = std::optional<std::vector<std::string>>;
  // The parentheses around the expected list keep the preprocessor from splitting the macro
  // argument at the comma inside the braces.
  EXPECT_EQ(common_of(id3v2_tag(frame_v24("TCOM", text_body(3, "A\0B"s)))).composers, (List{{"A", "B"}}));
  // The two keys differ in case and have another field between them, yet both feed one list in
  // file order.
  EXPECT_EQ(common_of(vorbis_tag({"LYRICIST=A", "TITLE=T", "lyricist=B"})).lyricists, (List{{"A", "B"}}));
  EXPECT_EQ(common_of(mp4_tag(test::atom("\xA9wrt", bytes_of(test::data_atom(1, bytes_of("A")), test::data_atom(1, bytes_of("B"))))))
                .composers,
            (List{{"A", "B"}}));
  // APE keeps a list in one text, its values apart at NUL characters.
  EXPECT_EQ(common_of(ape_tag({{"MUSICBRAINZ_ARTISTID", "a1\0a2"s}})).musicbrainz.artist, (List{{"a1", "a2"}}));
  // The first text of a TXXX frame is its description, which selects the field; only "x" and "y"
  // after it are values.
  EXPECT_EQ(common_of(id3v2_tag(frame_v24("TXXX", text_body(3, "MusicBrainz Album Artist Id\0x\0y"s)))).musicbrainz.album_artist,
            (List{{"x", "y"}}));
  // No comma splitting: a composer's name may hold one.
  EXPECT_EQ(common_of(vorbis_tag({"COMPOSER=Bach, J. S."})).composers, (List{{"Bach, J. S."}}));
  // A missing composer gives nullopt, not an empty list.
  EXPECT_EQ(common_of(vorbis_tag({"TITLE=T"})).composers, std::nullopt);
}

TEST(CommonFields, TheFirstKeyOfAFormatsListWinsWhereverItStands) {
  // "TIT1" is the grouping of ID3v2; "GRP1" only where TIT1 is missing.
  EXPECT_EQ(common_of(id3v2_tag(bytes_of(frame_v24("GRP1", text_body(3, "new")), frame_v24("TIT1", text_body(3, "old"))))).grouping, "old");
  EXPECT_EQ(common_of(id3v2_tag(frame_v24("GRP1", text_body(3, "new")))).grouping, "new");
  // The fields stand in the reverse of their precedence, so taking the first one in the tag would
  // give "P". LABEL comes before ORGANIZATION, which comes before PUBLISHER.
  EXPECT_EQ(common_of(vorbis_tag({"PUBLISHER=P", "ORGANIZATION=O", "LABEL=L"})).label, "L");
  EXPECT_EQ(common_of(vorbis_tag({"PUBLISHER=P", "ORGANIZATION=O"})).label, "O");
}

TEST(CommonFields, BpmAndCompilationAreParsed) {
  // One text is fed to both fields, because the two parsers accept different things.
  struct Case {
    std::string text;
    std::optional<uint32_t> bpm;
    std::optional<bool> compilation;
  };
  // "120.5" shows the difference: the tempo drops the fraction and gives 120, while the
  // compilation flag takes no fraction and stays unset. As a flag, 0 is false, and 1 and 120 are
  // true. Empty, negative and non-numeric texts leave both unset instead of giving 0 or false.
  const Case cases[] = {{"120", 120, true}, {"0", 0, false}, {"1", 1, true}, {"120.5", 120, std::nullopt},
                        {"fast", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt}, {"-3", std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    CommonFields common = common_of(vorbis_tag({"BPM=" + c.text, "COMPILATION=" + c.text}));
    EXPECT_EQ(common.bpm, c.bpm) << c.text;
    EXPECT_EQ(common.compilation, c.compilation) << c.text;
  }
  // MP4 stores both as integers: "tmpo" as 16 bits, "cpil" as one byte.
  CommonFields mp4 = common_of(mp4_tag(test::joined({test::atom("tmpo", test::data_atom(21, {0, 90})), test::atom("cpil", test::data_atom(21, {1}))})));
  // The value is big-endian: bytes 0 and 90 give 0 * 256 + 90 = 90.
  EXPECT_EQ(mp4.bpm, 90u);
  EXPECT_EQ(mp4.compilation, true);
  // ID3v2 writes both as digits in text frames, so these pass through text parsing, unlike the MP4
  // integers above.
  CommonFields id3 = common_of(id3v2_tag(bytes_of(frame_v24("TBPM", text_body(0, "98")), frame_v24("TCMP", text_body(0, "0")))));
  EXPECT_EQ(id3.bpm, 98u);
  EXPECT_EQ(id3.compilation, false);
  // ASF stores them typed, a DWORD and a BOOL, or as texts.
  std::vector<asf::Attribute> attributes(3);
  // For the typed attributes the value is in number and the text stays empty, so a reader that
  // looked at the text alone would find nothing.
  attributes[0] = {.name = "WM/BeatsPerMinute", .type = asf::ValueType::dword, .text = {}, .number = 87, .bytes = {}};
  attributes[1] = {.name = "WM/IsCompilation", .type = asf::ValueType::boolean, .text = {}, .number = 1, .bytes = {}};
  attributes[2] = {.name = "WM/Composer", .text = "Composer", .bytes = {}};
  // The variable has the name of the namespace, but a name before :: is looked up among namespaces
  // and types only, so asf::tag_of still resolves here and below.
  CommonFields asf = common_of(asf::tag_of(attributes, StoredView::skip));
  EXPECT_EQ(asf.bpm, 87u);
  EXPECT_EQ(asf.compilation, true);
  EXPECT_EQ(asf.composers, std::optional(std::vector<std::string>{"Composer"}));
  // Replaces the DWORD with an attribute whose type is left at its default and whose value is in
  // the text; the tempo must then be parsed from "101".
  attributes[0] = {.name = "WM/BeatsPerMinute", .text = "101", .bytes = {}};
  EXPECT_EQ(common_of(asf::tag_of(attributes, StoredView::skip)).bpm, 101u);
}

TEST(CommonFields, WhatThePrimaryTagLacksComesFromTheOtherTags) {
  GenericTag primary = vorbis_tag({"TITLE=Primary", "CONDUCTOR=First"});
  GenericTag other = ape_tag({{"Title", "Other"}, {"Conductor", "Second"}, {"Label", "Only here"}, {"Artist", "A1, A2"}});
  // The order of the pointers is the precedence: title and conductor are in both tags and come
  // from the first, label is only in the second. Both tags must outlive the call.
  CommonFields common = common_fields({&primary, &other});
  EXPECT_EQ(common.tags.title, "Primary");
  EXPECT_EQ(common.conductor, "First");
  EXPECT_EQ(common.label, "Only here");
  // The primary tag's empty artist list gives way to the other tag's.
  EXPECT_EQ(common.tags.artists, (std::optional<std::vector<std::string>>{{"A1, A2"}}));
  // A list that no tag fills stays as the primary tag gave it.
  EXPECT_EQ(common.tags.album_artists, (std::optional<std::vector<std::string>>{std::vector<std::string>{}}));
}

TEST(CommonFields, TheDateOfAnId3v23TagJoinsYearAndDay) {
  auto tag = id3v2::parse_tag(tag_bytes(3, bytes_of(frame_v23("TYER", text_body(0, "2004")), frame_v23("TDAT", text_body(0, "1403")),
                                                    frame_v23("TORY", text_body(0, "1999")))));
  // Stops the test here on a failed parse, since the next line moves the value out of the result.
  ASSERT_TRUE(tag.ok());
  CommonFields common = common_of(std::move(tag).value());
  // TDAT holds day then month, so "1403" is 14 March and must be swapped to follow the year: 2004,
  // 03, 14. TORY has no day to join and stays a bare year.
  EXPECT_EQ(common.date, "2004-03-14");
  EXPECT_EQ(common.original_date, "1999");
}

TEST(ReadMetadata, ShowsTagsThatReadTagsLeavesOut) {
  // An MP3 with ID3v1 alone, and a WAV with RIFF INFO alone: readTags gives nothing of them.
  Bytes v1 = bytes_of("TAG", "Only V1", repeated(23, 0), "Artist", repeated(24, 0), repeated(65, 0));
  // The pieces add up to the fixed 128 bytes of ID3v1: 3 for "TAG", 7 + 23 for the title, 6 + 24
  // for the artist and 65 for the rest. The last byte is the genre index, and 17 reads back as
  // "Rock" below.
  v1[127] = 17;
  // The tag must follow the audio, because ID3v1 is found in the last 128 bytes of a file.
  auto mp3 = read_metadata_from_buffer(bytes_of(test::mpeg_audio(), v1));
  ASSERT_TRUE(mp3.ok());
  EXPECT_EQ(mp3->common.tags.title, "Only V1");
  EXPECT_EQ(mp3->common.tags.genre, "Rock");
  EXPECT_EQ(read_tags_from_buffer(bytes_of(test::mpeg_audio(), v1))->title, std::nullopt);

  Bytes wav = test::read_file(test::fixture("ffmpeg_info.wav"));
  auto info = read_metadata_from_buffer(wav);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->common.tags.title, "FF Title");
  EXPECT_EQ(info->common.copyright, "FF Copyright");
  EXPECT_EQ(info->common.date, "2010");
}

}  // namespace
}  // namespace sonitag
