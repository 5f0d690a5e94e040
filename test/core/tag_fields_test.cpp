// The values of item keys in a tag, changed: each format's form of a list, its free-form fields,
// its pictures, and the entries a save that keeps the stored forms writes as they were.
#include <gtest/gtest.h>

#include "containers/ape/ape_fields.h"
#include "containers/tag_fields.h"
#include "containers/vorbis/vorbis_comments.h"
#include "flac_test_support.h"
#include "util/apply_changes.h"
#include "util/common_fields.h"

namespace sonitag {
namespace {

using test::comment_block;

std::vector<std::pair<std::string, std::string>> items_of(const GenericTag& tag) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TagItem& item : tag.items()) {
    std::string key = item.key == ItemKey::unknown ? item.native_key : std::string(*native_key(item.key, tag.format()));
    if (!item.description.empty()) key += ":" + item.description;
    out.emplace_back(key, item.text() ? *item.text() : "<bytes>");
  }
  return out;
}

using Items = std::vector<std::pair<std::string, std::string>>;

struct ListCase {
  TagFormat format;
  Items items;
};

TEST(TagFields, ListsAreStoredInTheFormOfEachFormat) {
  const ListCase cases[] = {
      {TagFormat::id3v2, {{"TPE1", "A, 1"}, {"TPE1", "B"}, {"TCOM", "C"}, {"TCOM", "D"}}},
      {TagFormat::vorbis_comments, {{"ARTIST", "A, 1"}, {"ARTIST", "B"}, {"COMPOSER", "C"}, {"COMPOSER", "D"}}},
      {TagFormat::mp4_ilst, {{"\xA9" "ART", "A, 1"}, {"\xA9" "ART", "B"}, {"\xA9wrt", "C"}, {"\xA9wrt", "D"}}},
      {TagFormat::ape, {{"Artist", std::string("A, 1\0B", 6)}, {"Composer", std::string("C\0D", 3)}}},
      {TagFormat::riff_info, {{"IART", "A, 1; B"}, {"IMUS", "C; D"}}},
      // No place for a composer.
      {TagFormat::id3v1, {{"artist", "A, 1; B"}}},
  };
  for (const ListCase& c : cases) {
    GenericTag tag(c.format);
    add_values(tag, ItemKey::track_artist, {"A, 1", "B"});
    add_values(tag, ItemKey::composer, {"C", "D"});
    EXPECT_EQ(items_of(tag), c.items) << stored_format_name(c.format);
    // Read back as the list written.
    CommonFields common = common_fields({&tag});
    if (c.format != TagFormat::riff_info && c.format != TagFormat::id3v1) {
      EXPECT_EQ(common.tags.artists, (std::vector<std::string>{"A, 1", "B"})) << stored_format_name(c.format);
      EXPECT_EQ(common.composers, (std::vector<std::string>{"C", "D"})) << stored_format_name(c.format);
    }
  }
}

TEST(TagFields, RemovingAKeyRemovesEveryItemThatGivesIt) {
  GenericTag tag(TagFormat::vorbis_comments);
  auto block = vorbis::split_comment_block(
      comment_block("v", {"LABEL=One", "ORGANIZATION=Two", "PUBLISHER=Three", "TITLE=T", "Label=Four"}));
  ASSERT_TRUE(block);
  vorbis::add_fields(*block, tag);
  EXPECT_EQ(common_fields({&tag}).label, "One");
  drop_key(tag, ItemKey::label);
  EXPECT_EQ(items_of(tag), (Items{{"TITLE", "T"}}));
  // Written under the first of the format's keys.
  add_values(tag, ItemKey::label, {"New"});
  EXPECT_EQ(items_of(tag), (Items{{"TITLE", "T"}, {"LABEL", "New"}}));
}

TEST(TagFields, FreeFormFieldsTakeEachFormatsFormAndTheKeysItMaps) {
  const std::pair<TagFormat, Items> cases[] = {
      {TagFormat::id3v2, {{"TXXX:MOOD", "x"}, {"TXXX:MOOD", "y"}}},
      {TagFormat::mp4_ilst, {{"----:com.apple.iTunes:MOOD", "x"}, {"----:com.apple.iTunes:MOOD", "y"}}},
      {TagFormat::vorbis_comments, {{"MOOD", "x"}, {"MOOD", "y"}}},
      {TagFormat::ape, {{"MOOD", std::string("x\0y", 3)}}},
      {TagFormat::riff_info, {}},
  };
  for (const auto& [format, expected] : cases) {
    GenericTag tag(format);
    add_custom(tag, "MOOD", {"x", "y"});
    EXPECT_EQ(items_of(tag), expected) << stored_format_name(format);
    // In any letter case, as readers match names.
    drop_custom(tag, "mood");
    EXPECT_TRUE(tag.items().empty()) << stored_format_name(format);
  }
  // A name the reader maps is its key: the artist list of ID3v2, the title of Vorbis comments.
  GenericTag id3(TagFormat::id3v2);
  add_custom(id3, "ARTISTS", {"A"});
  EXPECT_EQ(id3.items().front().key, ItemKey::track_artists);
  GenericTag vorbis(TagFormat::vorbis_comments);
  vorbis.push(TagItem::of_text(ItemKey::track_title, "Old"));
  drop_custom(vorbis, "title");
  add_custom(vorbis, "title", {"New"});
  EXPECT_EQ(items_of(vorbis), (Items{{"TITLE", "New"}}));
}

TEST(TagFields, NumbersAndFlagsAreStoredAsTheFormatKeepsThem) {
  MetadataChanges changes;
  changes.set.bpm = 120;
  changes.set.compilation = true;
  changes.set.lyrics = "la";
  changes.set.musicbrainz.recording = "rec";
  for (TagFormat format : {TagFormat::id3v2, TagFormat::mp4_ilst, TagFormat::vorbis_comments, TagFormat::ape}) {
    GenericTag tag(format);
    apply_changes(changes, tag);
    CommonFields common = common_fields({&tag});
    EXPECT_EQ(common.bpm, 120u) << stored_format_name(format);
    EXPECT_EQ(common.compilation, true) << stored_format_name(format);
    EXPECT_EQ(common.lyrics, "la") << stored_format_name(format);
    EXPECT_EQ(common.musicbrainz.recording, "rec") << stored_format_name(format);
  }
  // MP4 keeps the number and the flag as integers, ID3v2 the lyrics and the identifier as frames
  // of their own.
  GenericTag mp4(TagFormat::mp4_ilst);
  apply_changes(changes, mp4);
  EXPECT_EQ(items_of(mp4), (Items{{"\xA9lyr", "la"}, {"tmpo", "<bytes>"}, {"cpil", "<bytes>"},
                                  {"----:com.apple.iTunes:MusicBrainz Track Id", "rec"}}));
  GenericTag id3(TagFormat::id3v2);
  apply_changes(changes, id3);
  EXPECT_EQ(items_of(id3), (Items{{"USLT", "<bytes>"}, {"TBPM", "120"}, {"TCMP", "1"}, {"UFID", "<bytes>"}}));
}

TEST(TagFields, PicturesKeepOneOfAKindAndDescriptionWhereTheFormatDoes) {
  auto picture = [](PictureKind kind, std::string description, uint8_t marker) {
    return EmbeddedPicture{{marker}, std::move(description), PictureFormat::of(PictureFormat::Type::png), kind};
  };
  std::vector<EmbeddedPicture> given = {picture(3, "", 1), picture(4, "", 2), picture(3, "", 3), picture(1, "a", 4),
                                        picture(1, "b", 5)};
  GenericTag id3(TagFormat::id3v2);
  set_pictures(id3, given);
  EXPECT_EQ(id3.pictures(), (std::vector<EmbeddedPicture>{picture(3, "", 3), picture(4, "", 2), picture(1, "b", 5)}));
  // Vorbis comments keep two front covers, but one file icon.
  GenericTag vorbis(TagFormat::vorbis_comments);
  set_pictures(vorbis, given);
  EXPECT_EQ(vorbis.pictures().size(), 4u);
  // APE keeps the front cover as its picture, the others as cover art items of their kinds.
  GenericTag ape(TagFormat::ape);
  ape.push(TagItem{ItemKey::unknown, "Cover Art (Back)", ItemValue::of_binary({9}), "XXX", "", std::nullopt});
  set_pictures(ape, given);
  EXPECT_EQ(ape.pictures(), (std::vector<EmbeddedPicture>{picture(3, "", 3)}));
  EXPECT_EQ(items_of(ape), (Items{{"Cover Art (Back)", "<bytes>"}, {"Cover Art (Png Icon)", "<bytes>"}}));
}

// ID3v2 reads a described comment frame as the comment where the tag has none without a
// description: removing the comment removes those too, but iTunes' machine data.
TEST(TagFields, RemovingTheCommentRemovesWhatWouldStandInForIt) {
  auto comment = [](std::string description) {
    Bytes body = {3, 'e', 'n', 'g'};
    body.insert(body.end(), description.begin(), description.end());
    body.insert(body.end(), {0, 'x'});
    return TagItem{ItemKey::unknown, "COMM", ItemValue::of_binary(body), "XXX", "", std::nullopt};
  };
  GenericTag tag(TagFormat::id3v2);
  tag.push(TagItem::of_text(ItemKey::comment, "Mine"));
  tag.push(comment("Songs-DB"));
  tag.push(comment("iTunNORM"));
  GenericTag set = tag;
  drop_key(set, ItemKey::comment);
  EXPECT_EQ(set.items().size(), 2u) << "writing a comment keeps the other comment frames";
  remove_key(tag, ItemKey::comment);
  ASSERT_EQ(tag.items().size(), 1u);
  EXPECT_EQ(tag.items().front(), comment("iTunNORM"));
}

TEST(TagFields, AFieldOfWhichEveryItemStaysIsWrittenAsStored) {
  Bytes block = comment_block("v", {"title=Lower", "TRACKNUMBER=3/12", "Mood=x"});
  auto fields = vorbis::split_comment_block(block);
  ASSERT_TRUE(fields);
  GenericTag tag(TagFormat::vorbis_comments);
  vorbis::add_fields(*fields, tag);
  auto written = [&](const GenericTag& changed, bool stored_forms) {
    auto built = vorbis::build_comment_block(changed, view_of("v"), vorbis::Pictures::elsewhere,
                                             stored_forms ? &fields->fields : nullptr);
    EXPECT_TRUE(built.ok());
    return built.ok() ? *built : Bytes{};
  };
  EXPECT_EQ(written(tag, true), block);
  // The field mapping's own form, as the ten functions write it.
  EXPECT_EQ(written(tag, false), comment_block("v", {"TITLE=Lower", "TRACKNUMBER=3", "TRACKTOTAL=12", "Mood=x"}));
  // Of a field one of whose items changed, the items that stay are written as the mapping writes them.
  GenericTag changed = tag;
  changed.drop_items(ItemKey::track_total);
  EXPECT_EQ(written(changed, true), comment_block("v", {"title=Lower", "TRACKNUMBER=3", "Mood=x"}));
}

TEST(TagFields, ApeItemsStayWhereTheyStoodWithTheirKeysAsSpelled) {
  std::vector<ape::RawItem> stored = {{"TITLE", ape::ValueType::text, false, {'a'}},
                                      {"Track", ape::ValueType::text, false, {'3', '/', '9'}},
                                      {"Mood", ape::ValueType::text, false, {'x'}}};
  GenericTag tag = ape::generic_from_items(stored);
  tag.set_item(ItemKey::album_title, "New");
  std::vector<ape::RawItem> items = ape::items_from_generic(tag, {});
  ape::in_stored_order(items, stored);
  std::vector<std::string> keys;
  for (const ape::RawItem& item : items) keys.push_back(item.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"TITLE", "Track", "Mood", "Album"}));
}

}  // namespace
}  // namespace sonitag
