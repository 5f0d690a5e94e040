// Reading a generic tag into a record and merging a record into a generic tag.
#include <gtest/gtest.h>

#include "containers/number_text.h"
#include "util/apply_tags.h"
#include "util/tags_from_tag.h"
#include "util/value_parsing.h"

namespace sonitag {
namespace {

// The year is the first four ASCII digits after leading white space, and what follows them is
// ignored, so "12345" gives 1234. White space includes the ideographic space U+3000. A sign, fewer
// than four digits or digits of another script give no year, while "0000" is a year of 0 and not
// an absent one.
TEST(ParseYear, FourDigitsAfterWhiteSpace) {
  const std::pair<const char*, std::optional<uint32_t>> rows[] = {
      {"2021-05-03", 2021}, {" 1999", 1999}, {"\u3000" "1999", 1999}, {"0000", 0}, {"12345", 1234},
      {"99", std::nullopt}, {"+2021", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
      {"\u0661\u0662\u0663\u0664", std::nullopt}};
  for (const auto& [text, expected] : rows) EXPECT_EQ(parse_year(text), expected) << text;
}

// Unlike parse_year, this refuses white space and anything after the digits, so "3/12" is no
// number. One leading plus is accepted, but not a plus alone or two of them. The bound is exact:
// 4294967295 is the largest 32-bit value, and one more gives nothing instead of wrapping round to
// 0.
TEST(ParseU32, WholeTextUnsignedDecimal) {
  const std::pair<const char*, std::optional<uint32_t>> rows[] = {
      {"3", 3},           {"03", 3},           {"+3", 3},           {"4294967295", 4294967295u},
      {" 3", std::nullopt}, {"3 ", std::nullopt}, {"-3", std::nullopt}, {"3/12", std::nullopt},
      {"4294967296", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"++3", std::nullopt}};
  for (const auto& [text, expected] : rows) EXPECT_EQ(parse_u32(text), expected) << text;
}

// Items are pushed in the order given and repeated keys stay separate items. The tests rely on
// both, because several conversions depend on which item of a key comes first.
GenericTag tag_with(std::initializer_list<std::pair<ItemKey, const char*>> items) {
  GenericTag tag(TagFormat::vorbis_comments);
  for (const auto& [key, text] : items) tag.push(TagItem::of_text(key, text));
  return tag;
}

// An item whose value is bytes and not text, for the cases where a key is present but has no text
// to convert.
TagItem binary_item(ItemKey key) {
  TagItem item;
  item.key = key;
  item.value = ItemValue::of_binary({1, 2});
  return item;
}

// Each item with the key is split at commas, each part is trimmed, and the parts of later items
// follow those of earlier ones. Empty parts are kept: "A,,B" gives three entries, and a lone space
// gives one empty entry, not an empty list.
TEST(ListFromItems, SplitsAtCommasAndTrims) {
  using List = std::vector<std::string>;
  EXPECT_EQ(list_from_items(tag_with({{ItemKey::track_artists, "A, B,C"}}), ItemKey::track_artists), (List{"A", "B", "C"}));
  EXPECT_EQ(list_from_items(tag_with({{ItemKey::track_artists, "A,,B"}}), ItemKey::track_artists), (List{"A", "", "B"}));
  EXPECT_EQ(list_from_items(tag_with({{ItemKey::track_artists, " "}}), ItemKey::track_artists), (List{""}));
  EXPECT_EQ(list_from_items(tag_with({{ItemKey::track_artists, "A"}, {ItemKey::track_artists, "B, C"}}),
                            ItemKey::track_artists),
            (List{"A", "B", "C"}));
  // Trimming covers Unicode white space, here the no-break space U+00A0 in front and the em space
  // U+2003 behind. The space inside the text stays.
  EXPECT_EQ(list_from_items(tag_with({{ItemKey::track_artists, "\u00A0In ner\u2003"}}), ItemKey::track_artists),
            (List{"In ner"}));
  // A binary item counts as an empty text, so the list still gets one entry for it.
  GenericTag with_bytes(TagFormat::vorbis_comments);
  with_bytes.push(binary_item(ItemKey::track_artists));
  EXPECT_EQ(list_from_items(with_bytes, ItemKey::track_artists), (List{""}));
}

// Missing lists of artists come out as empty vectors, whereas the missing title, year, track and
// image come out as absent values.
TEST(TagsFromTag, FirstItemDecidesAndListsAreAlwaysPresent) {
  ApiAudioTags empty = tags_from_tag(GenericTag(TagFormat::id3v2));
  EXPECT_EQ(empty.artists, std::vector<std::string>{});
  EXPECT_EQ(empty.album_artists, std::vector<std::string>{});
  EXPECT_FALSE(empty.title || empty.year || empty.track || empty.image);

  GenericTag tag(TagFormat::vorbis_comments);
  tag.push(binary_item(ItemKey::track_title));
  tag.push(TagItem::of_text(ItemKey::track_title, "second"));
  tag.push(TagItem::of_text(ItemKey::track_artist, "Solo"));
  tag.push(TagItem::of_text(ItemKey::comment, ""));
  tag.push(TagItem::of_text(ItemKey::track_total, "12"));
  ApiAudioTags record = tags_from_tag(tag);
  EXPECT_FALSE(record.title.has_value());  // a later item is not consulted
  EXPECT_EQ(record.artists, std::vector<std::string>{"Solo"});  // no artist list: the single artist
  // An empty comment text is a value of its own and must not turn into an absent one.
  EXPECT_EQ(record.comment, "");
  // One number is enough to make a position: the total of 12 is kept with the track number left
  // absent. The disc has neither number, so it gets no position at all.
  EXPECT_EQ(record.track, (ApiPosition{std::nullopt, 12}));
  EXPECT_FALSE(record.disc.has_value());
}

TEST(TagsFromTag, TheArtistListWinsOverSingleArtists) {
  using List = std::vector<std::string>;
  // The two keys are not combined. If they were, "A" would appear twice here.
  EXPECT_EQ(tags_from_tag(tag_with({{ItemKey::track_artist, "A"}, {ItemKey::track_artists, "A, B"}})).artists,
            (List{"A", "B"}));
  // Single artists are taken whole, one per item.
  EXPECT_EQ(tags_from_tag(tag_with({{ItemKey::track_artist, "Earth, Wind & Fire"}, {ItemKey::track_artist, " B "}})).artists,
            (List{"Earth, Wind & Fire", " B "}));
  GenericTag binary_artist(TagFormat::vorbis_comments);
  binary_artist.push(binary_item(ItemKey::track_artist));
  EXPECT_EQ(tags_from_tag(binary_artist).artists, (List{""}));
  // The presence of the list key decides, not its content: a binary list item yields one empty
  // name and still hides the readable single artist "A".
  GenericTag empty_list = tag_with({{ItemKey::track_artist, "A"}});
  empty_list.push(binary_item(ItemKey::track_artists));
  EXPECT_EQ(tags_from_tag(empty_list).artists, (List{""}));
}

// The fallback depends on whether the year item has text, not on whether that text parses. "abc"
// is text, so it blocks the fallback and the year stays absent although the recording date holds
// 2000.
TEST(TagsFromTag, YearFallsBackToRecordingDateOnlyWithoutAYearText) {
  EXPECT_EQ(tags_from_tag(tag_with({{ItemKey::recording_date, "1987-01-01"}})).year, 1987u);
  EXPECT_EQ(tags_from_tag(tag_with({{ItemKey::year, "abc"}, {ItemKey::recording_date, "2000"}})).year, std::nullopt);
  GenericTag tag = tag_with({{ItemKey::recording_date, "1987-01-01"}});
  // The binary year goes in front of the date, so it is found first. Having no text, it does not
  // block the fallback as "abc" does.
  tag.items().insert(tag.items().begin(), binary_item(ItemKey::year));
  EXPECT_EQ(tags_from_tag(tag).year, 1987u);
}

TEST(TagsFromTag, TakesTheFirstFrontCoverElseTheFirstOtherPicture) {
  GenericTag tag(TagFormat::id3v2);
  // The marker is the single byte of picture data, which lets the checks tell which picture was
  // chosen. The pictures are added in stages, and the choice is checked again after each stage.
  auto add = [&](PictureKind kind, uint8_t marker, std::optional<PictureFormat> format) {
    tag.pictures().push_back(EmbeddedPicture{{marker}, std::string(""), format, kind});
  };
  // A back cover is never a substitute, so a tag with nothing else gives no image.
  add(kPictureBackCover, 1, PictureFormat::of(PictureFormat::Type::png));
  EXPECT_FALSE(tags_from_tag(tag).image.has_value());
  add(kPictureOther, 4, PictureFormat::of(PictureFormat::Type::jpeg));
  add(kPictureOther, 5, PictureFormat::of(PictureFormat::Type::jpeg));
  EXPECT_EQ(tags_from_tag(tag).image->data, Bytes{4});
  // This front cover comes after both pictures of kind other and still wins over them. Between the
  // two front covers, the one added first wins.
  add(kPictureFrontCover, 2, PictureFormat::other("image/webp"));
  add(kPictureFrontCover, 3, PictureFormat::of(PictureFormat::Type::png));
  ApiAudioTags record = tags_from_tag(tag);
  ASSERT_TRUE(record.image.has_value());
  EXPECT_EQ(record.image->data, Bytes{2});
  // The format was given through PictureFormat::other, and the record then carries no MIME type,
  // although the picture itself is still taken. The empty description stays an empty text.
  EXPECT_FALSE(record.image->mime_type.has_value());
  EXPECT_EQ(record.image->description, "");
  // Passing the tag as an rvalue must choose the same picture as passing it as an lvalue. The tag
  // is given up here, so this has to remain its last use.
  EXPECT_EQ(tags_from_tag(std::move(tag)).image->data, Bytes{2});
}

// The same picture of kind other is put in a tag of each format, so a difference in the result can
// come only from the format. Both ways of passing the tag are checked, the rvalue last.
TEST(TagsFromTag, AnOtherPictureStandsInOnlyWhereKindsAreStored) {
  for (TagFormat format : {TagFormat::id3v2, TagFormat::vorbis_comments, TagFormat::mp4_ilst}) {
    GenericTag tag(format);
    tag.pictures().push_back(EmbeddedPicture{{7}, std::nullopt, PictureFormat::of(PictureFormat::Type::jpeg), kPictureOther});
    // MP4 covers are all read as kind other: none of them is known to be the front cover.
    bool stands_in = format != TagFormat::mp4_ilst;
    EXPECT_EQ(tags_from_tag(tag).image.has_value(), stands_in) << static_cast<int>(format);
    EXPECT_EQ(tags_from_tag(std::move(tag)).image.has_value(), stands_in) << static_cast<int>(format);
  }
}

// Flattens a tag into key and text pairs in item order, so a comparison checks where an item ends
// up as well as what it holds. A binary value shows as a placeholder instead of being dropped.
std::vector<std::pair<ItemKey, std::string>> items_of(const GenericTag& tag) {
  std::vector<std::pair<ItemKey, std::string>> out;
  for (const TagItem& item : tag.items()) out.emplace_back(item.key, item.text() ? *item.text() : "<binary>");
  return out;
}

// The old items of both keys are removed and the new ones are appended, which is why the untouched
// album title now comes first. The single artist key gets just the first name, "A", and the list
// key gets the names joined as "A, B", the form that list_from_items splits again.
TEST(ApplyTags, ArtistsReplaceBothArtistKeys) {
  GenericTag tag = tag_with({{ItemKey::track_artist, "X"}, {ItemKey::track_artists, "X, Y"}, {ItemKey::album_title, "Al"}});
  ApiAudioTags record;
  record.artists = std::vector<std::string>{"A", "B"};
  apply_tags(record, tag);
  EXPECT_EQ(items_of(tag), (std::vector<std::pair<ItemKey, std::string>>{
                               {ItemKey::album_title, "Al"}, {ItemKey::track_artist, "A"}, {ItemKey::track_artists, "A, B"}}));

  record.artists = std::vector<std::string>{};  // an empty list changes nothing
  GenericTag before = tag;
  apply_tags(record, tag);
  EXPECT_EQ(tag, before);
}

// Vorbis comments take the year under both keys, ID3v2 under the recording date alone. The
// existing date is replaced whole: "2019-04-12" becomes "2024", and its month and day are lost.
TEST(ApplyTags, YearGoesToTheKeysTheFormatHas) {
  ApiAudioTags record;
  record.year = 2024;
  GenericTag vorbis(TagFormat::vorbis_comments);
  apply_tags(record, vorbis);
  EXPECT_EQ(items_of(vorbis), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::year, "2024"},
                                                                             {ItemKey::recording_date, "2024"}}));
  GenericTag id3(TagFormat::id3v2);
  id3.push(TagItem::of_text(ItemKey::recording_date, "2019-04-12"));
  apply_tags(record, id3);
  EXPECT_EQ(items_of(id3), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::recording_date, "2024"}}));
}

// The absent total in the record leaves the stored "10" alone. The new number is appended after
// the old one is removed, so it now follows the total. A disc position with neither number adds no
// item.
TEST(ApplyTags, PositionsChangeOnlyTheNumbersGiven) {
  GenericTag tag = tag_with({{ItemKey::track_number, "1"}, {ItemKey::track_total, "10"}});
  ApiAudioTags record;
  record.track = ApiPosition{3, std::nullopt};
  record.disc = ApiPosition{};
  apply_tags(record, tag);
  EXPECT_EQ(items_of(tag), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::track_total, "10"},
                                                                          {ItemKey::track_number, "3"}}));
}

// An empty text in the record is a value to write, not a request to leave the field alone or
// delete it: "Old" becomes an item with empty text. Values whose key the format lacks are dropped
// without disturbing the rest.
TEST(ApplyTags, EmptyTextsAreWrittenAndRefusedKeysDropped) {
  GenericTag riff(TagFormat::riff_info);
  riff.push(TagItem::of_text(ItemKey::track_title, "Old"));
  ApiAudioTags record;
  record.title = "";
  record.album_artists = std::vector<std::string>{"Band", "Guest"};
  record.disc = ApiPosition{1, 2};
  apply_tags(record, riff);
  // RIFF INFO has no album artist or disc keys.
  EXPECT_EQ(items_of(riff), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::track_title, ""}}));

  // The same record on a format that has the keys shows that the values were dropped because of
  // RIFF INFO. The two album artists become one joined item, not two items.
  GenericTag ape(TagFormat::ape);
  apply_tags(record, ape);
  EXPECT_EQ(items_of(ape), (std::vector<std::pair<ItemKey, std::string>>{{ItemKey::track_title, ""},
                                                                          {ItemKey::disc_number, "1"},
                                                                          {ItemKey::disc_total, "2"},
                                                                          {ItemKey::album_artist, "Band, Guest"}}));
}

}  // namespace
}  // namespace sonitag
