// Writing MP4 item lists: the atoms of each item, where the list goes, the sizes around it, the
// chunk offsets that move with the media data, and covers.
#include <gtest/gtest.h>

#include "containers/mp4/ilst_reader.h"
#include "containers/mp4/ilst_writer.h"
#include "containers/mp4/mp4_file.h"
#include "mp4_test_atoms.h"
#include "util/apply_tags.h"
#include "util/tags_from_tag.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::atom;
using test::bytes_of;
using test::data_atom;
using test::joined;
using test::text_item;

// Tests the MP4 item list writer at two levels: build_ilst is compared with atoms assembled by
// hand, and save_tag is run on whole files that are either built in memory or read from fixtures.
// A successful save mostly goes through saved(), which reads its own result back and saves it
// again, so the tests that use it also check that the output is stable. Refusals go straight to
// save_tag, and error_text turns the result into a string to compare. Tags are built by pushing
// items, so repeated keys stay separate and in order. Media data is checked by following the chunk
// offsets in the file before and after the save.
GenericTag tag_of(std::initializer_list<std::pair<ItemKey, std::string>> items) {
  GenericTag tag(TagFormat::mp4_ilst);
  for (const auto& [key, text] : items) tag.push(TagItem::of_text(key, text));
  return tag;
}

// Gives back an empty item list tag both when reading fails and when the file holds no tag. A file
// whose list was removed can therefore be read and saved again like the others, while a failed
// read is still reported by the expectation above the return.
GenericTag read_back(const Bytes& file) {
  auto tags = test::read_mp4(file);
  EXPECT_TRUE(tags.ok()) << tags.error().text();
  if (!tags.ok() || tags->empty()) return GenericTag(TagFormat::mp4_ilst);
  return tags->front();
}

// Uses EXPECT and an early return because gtest's ASSERT macros work only in functions that return
// void. After a failed save the caller gets empty bytes, so its own comparison against a built
// file fails too instead of reading a missing result.
Bytes saved(const GenericTag& tag, const Bytes& file) {
  auto result = mp4::save_tag(tag, file);
  EXPECT_TRUE(result.ok()) << result.error().text();
  if (!result.ok()) return {};
  // Saving what was saved changes nothing.
  auto again = mp4::save_tag(read_back(*result), *result);
  EXPECT_TRUE(again.ok());
  if (again.ok()) {
    EXPECT_EQ(*again, *result) << "a second save changed the bytes";
  }
  return *result;
}

// A save that succeeds where a refusal was expected shows up as "<saved>" in the mismatch, and
// error() is not called on a result that holds bytes.
std::string error_text(const Result<Bytes>& result) { return result.ok() ? "<saved>" : result.error().text(); }

TEST(Mp4Write, ItemAtoms) {
  // A freeform item is a "----" atom holding "mean", "name" and "data" in that order. The text "A,
  // B" is one item here, so it stays one data atom and is not split at the comma.
  const Bytes freeform_artists = atom("----", joined({test::full_atom("mean", bytes_of("com.apple.iTunes")),
                                                       test::full_atom("name", bytes_of("ARTISTS")),
                                                       data_atom(1, bytes_of("A, B"))}));
  // The second half of a row is the content of the list, and empty means that no list is built.
  // Numbers are 16-bit big-endian with the number at bytes 2 and 3 and the total at 4 and 5: 3 of
  // 12 gives 0 0 0 3 0 12 0 0. A missing half is written as 0, "+2" counts as 2, and "x" and " 2"
  // count as absent. The genre row shows that a shared atom stands where the key first appeared.
  const std::pair<GenericTag, Bytes> rows[] = {
      {tag_of({{ItemKey::track_title, "T"}}), text_item("\xA9nam", "T")},
      {tag_of({{ItemKey::track_title, ""}}), text_item("\xA9nam", "")},
      {tag_of({{ItemKey::track_artists, "A, B"}}), freeform_artists},
      // Several values of one key share an atom.
      {tag_of({{ItemKey::genre, "Rock"}, {ItemKey::track_title, "T"}, {ItemKey::genre, "Pop"}}),
       joined({atom("\xA9gen", joined({data_atom(1, bytes_of("Rock")), data_atom(1, bytes_of("Pop"))})),
               text_item("\xA9nam", "T")})},
      {tag_of({{ItemKey::track_number, "3"}, {ItemKey::track_total, "12"}}),
       atom("trkn", data_atom(0, bytes_of({0, 0, 0, 3, 0, 12, 0, 0})))},
      {tag_of({{ItemKey::track_total, "12"}}), atom("trkn", data_atom(0, bytes_of({0, 0, 0, 0, 0, 12, 0, 0})))},
      {tag_of({{ItemKey::disc_number, "+2"}}), atom("disk", data_atom(0, bytes_of({0, 0, 0, 2, 0, 0, 0, 0})))},
      // A number beyond 16 bits counts as absent.
      {tag_of({{ItemKey::track_number, "70000"}, {ItemKey::track_total, "9"}}),
       atom("trkn", data_atom(0, bytes_of({0, 0, 0, 0, 0, 9, 0, 0})))},
      {tag_of({{ItemKey::track_number, "70000"}}), {}},
      {tag_of({{ItemKey::disc_number, "x"}, {ItemKey::disc_total, " 2"}}), {}},
      {tag_of({{ItemKey::recording_date, "2024"}}), text_item("\xA9" "day", "2024")},
  };
  for (const auto& [tag, items] : rows) {
    auto ilst = mp4::build_ilst(tag);
    ASSERT_TRUE(ilst.ok()) << ilst.error().text();
    // With nothing to store the result must be zero bytes, not an "ilst" atom of eight bytes with
    // an empty body.
    EXPECT_EQ(*ilst, items.empty() ? Bytes{} : atom("ilst", items)) << testing::PrintToString(tag.items().front().value.text);
  }
}

// The description and the back cover kind set below have no place in the expected atoms. Pictures
// keep their order, and one without a format is still written, with type code 0.
TEST(Mp4Write, CoversGetOneAtomEachWithTheirTypeCode) {
  using Type = PictureFormat::Type;
  GenericTag tag(TagFormat::mp4_ilst);
  // Wrapping each format in an optional gives the braced list a single element type, which lets
  // the last entry stand for a picture of unknown format. The order must match the type codes
  // listed further down.
  for (auto format : {std::optional(PictureFormat::of(Type::png)), std::optional(PictureFormat::of(Type::jpeg)),
                      std::optional(PictureFormat::of(Type::bmp)), std::optional(PictureFormat::of(Type::gif)),
                      std::optional<PictureFormat>()}) {
    tag.pictures().push_back(EmbeddedPicture{bytes_of("img"), "kept nowhere", format, kPictureBackCover});
  }
  auto ilst = mp4::build_ilst(tag);
  ASSERT_TRUE(ilst.ok());
  Bytes expected;
  for (uint32_t type : {14u, 13u, 27u, 12u, 0u}) expected = joined({expected, atom("covr", data_atom(type, bytes_of("img")))});
  EXPECT_EQ(*ilst, atom("ilst", expected));

  // An absent format is written with code 0, but a format that is known and has no code is
  // refused, whether it is one of the named types or a free MIME string. The error must come out
  // of the whole save, so the caller gets no partly written file.
  for (PictureFormat format : {PictureFormat::of(Type::tiff), PictureFormat::other("image/webp")}) {
    GenericTag unsupported(TagFormat::mp4_ilst);
    unsupported.pictures().push_back(EmbeddedPicture{bytes_of("II*"), std::nullopt, format, kPictureFrontCover});
    Bytes file = test::mp4_file(test::udta_with_items(text_item("\xA9nam", "T")));
    EXPECT_EQ(error_text(mp4::save_tag(unsupported, file)), "Mp4: Attempted to write an unsupported picture format");
  }
}

// Every layout of the built files: moov before or after the media data, 32- or 64-bit offsets.
std::vector<test::Mp4Layout> layouts() {
  // With "moov" first, a list that changes size shifts the media data, and the chunk offsets must
  // shift by the same amount. With "moov" last the media data stays where it is, so the offsets
  // must stay as they are.
  return {{.moov_first = true}, {.moov_first = false}, {.moov_first = true, .wide_offsets = true},
          {.moov_first = false, .wide_offsets = true}};
}

TEST(Mp4Write, ReplacesCreatesAndRemovesTheItemList) {
  // An item takes 24 bytes plus its text, so the two old ones take 33 + 33 = 66 bytes and the new
  // one 24 + 35 = 59: replacing shrinks the list by 7 bytes, while the rows that create it make
  // the file grow. The literal is split after \xA9 because the "a" of "alb" is a hex digit and
  // would join the escape.
  const Bytes old_items = joined({text_item("\xA9nam", "Old title"), text_item("\xA9" "alb", "Old album")});
  const Bytes new_items = text_item("\xA9nam", "A much longer new title than before");
  const GenericTag new_tag = tag_of({{ItemKey::track_title, "A much longer new title than before"}});
  const Bytes meta_without_list = test::full_atom("meta", test::item_list_handler());
  // The two udta fields hold a whole "udta" atom with its header, or nothing when the "moov" has
  // no such child.
  struct Row {
    const char* what;
    Bytes udta_before;
    GenericTag tag;
    Bytes udta_after;
  };
  const Row rows[] = {
      {"replaced", test::udta_with_items(old_items), new_tag, test::udta_with_items(new_items)},
      {"udta and meta created", {}, new_tag, test::udta_with_items(new_items)},
      {"meta created after what udta holds", atom("udta", text_item("\xA9xyz", "QuickTime text")), new_tag,
       atom("udta", joined({text_item("\xA9xyz", "QuickTime text"),
                            test::full_atom("meta", joined({test::item_list_handler(), atom("ilst", new_items)}))}))},
      {"list created after what meta holds", atom("udta", meta_without_list), new_tag,
       test::udta_with_items(new_items)},
      {"emptied list removed, meta kept", test::udta_with_items(old_items), GenericTag(TagFormat::mp4_ilst),
       atom("udta", meta_without_list)},
      {"nothing to store, nothing created", {}, GenericTag(TagFormat::mp4_ilst), {}},
      // A second list would be found by the next read once the first is gone.
      {"a second list removed with the first",
       atom("udta", test::full_atom("meta", joined({test::item_list_handler(), atom("ilst", old_items),
                                                   atom("free", bytes_of("pad!")), atom("ilst", old_items)}))),
       new_tag,
       atom("udta", test::full_atom("meta", joined({test::item_list_handler(), atom("ilst", new_items),
                                                   atom("free", bytes_of("pad!"))})))},
      {"a second list cleared with the first",
       atom("udta", test::full_atom("meta", joined({test::item_list_handler(), atom("ilst", old_items),
                                                   atom("ilst", old_items)}))),
       GenericTag(TagFormat::mp4_ilst), atom("udta", meta_without_list)},
  };
  for (const Row& row : rows) {
    // Eight rows over four layouts make 32 saves, so each change of the list is tried both with
    // media data that moves and with media data that stays.
    for (const test::Mp4Layout& layout : layouts()) {
      SCOPED_TRACE(testing::Message() << row.what << ", moov first " << layout.moov_first << ", co64 "
                                      << layout.wide_offsets);
      Bytes before = test::mp4_file(row.udta_before, layout);
      Bytes after = saved(row.tag, before);
      // The built file with the expected udta has its own chunk offsets right: equal bytes show
      // that every size and offset moved as it should.
      EXPECT_EQ(after, test::mp4_file(row.udta_after, layout));
      // Follows the offsets found by a plain byte search, which shares no code with the writer's
      // own atom parsing.
      EXPECT_EQ(test::chunks_at_offsets(after, layout.chunk_size), test::chunks_at_offsets(before, layout.chunk_size));
    }
  }
}

// The list mixes items the reader can turn into fields with ones it cannot, such as a data atom of
// four bytes where type and locale need eight, or a freeform atom without "mean". The file must
// come back byte for byte, so an item that was dropped, moved or tidied up would show.
TEST(Mp4Write, ItemsThatWereNotUnderstoodGoBackAsTheyWere) {
  const Bytes items = joined({
      text_item("\xA9nam", "T"),
      atom("tmpo", data_atom(21, bytes_of({0, 120}))),
      atom("\xA9" "alb", atom("data", bytes_of({0, 0, 0, 1}))),  // a data atom too small
      atom("----", joined({test::full_atom("mean", bytes_of("com.example")), test::full_atom("name", bytes_of("Mood")),
                           data_atom(1, bytes_of("Calm"))})),
      atom("----", test::full_atom("name", bytes_of("no mean"))),
      atom("gnre", data_atom(0, bytes_of({0, 0}))),
      atom("covr", data_atom(13, bytes_of({0xFF, 0xD8, 0xFF}))),
  });
  Bytes file = test::mp4_file(test::udta_with_items(items));
  EXPECT_EQ(saved(read_back(file), file), file);
}

TEST(Mp4Write, AnItemKeyWithoutAnAtomIdentifierIsRefused) {
  // A usable key is four characters long or a complete freeform key. The first has seven
  // characters, the second has only one part after the marker, and the third has the right length
  // but is the bare freeform marker.
  for (std::string key : {"toolong", "----:no-name", "----"}) {
    GenericTag tag(TagFormat::mp4_ilst);
    TagItem item = TagItem::of_text(ItemKey::unknown, "x");
    // The key under test is carried in native_key, since ItemKey::unknown names no field that
    // could supply an atom identifier.
    item.native_key = key;
    tag.push(item);
    EXPECT_EQ(error_text(mp4::save_tag(tag, test::mp4_file({}))),
              "Mp4: Attempted to write an item key that has no freeform or four-character atom identifier")
        << key;
  }
}

// Leaves the image unset. Applying the record must then keep the covers a file already has, and
// the fixture test fills in the expected image from the file itself.
ApiAudioTags full_record() {
  ApiAudioTags record;
  record.title = "New Title";
  record.artists = {"First", "Second"};
  record.album = "New Album";
  record.year = 2024;
  record.genre = "Electronic";
  record.track = ApiPosition{7, 10};
  record.album_artists = {"Band"};
  record.comment = "New comment";
  record.disc = ApiPosition{2, 3};
  return record;
}

TEST(Mp4Write, FixturesTakeEveryFieldAndKeepTheirMediaData) {
  for (const char* name : {"m4a_moov_end.m4a", "m4a_faststart.m4a", "alac_mutagen.m4a", "co64.m4a", "no_udta.m4a",
                           "video.mp4", "fragmented_moof_base.m4a"}) {
    SCOPED_TRACE(name);
    Bytes before = test::read_file(test::fixture(name));
    GenericTag tag = read_back(before);
    // The record is laid over the tag read from the file, not over a fresh one, so the covers and
    // other items of the file take part in the save.
    apply_tags(full_record(), tag);
    Bytes after = saved(tag, before);
    ApiAudioTags expected = full_record();
    expected.image = tags_from_tag(read_back(before)).image;  // covers stay as they were
    EXPECT_EQ(tags_from_tag(read_back(after)), expected);
    // The first 16 bytes at an offset are enough to show whether it still points at the same
    // chunk.
    EXPECT_EQ(test::chunks_at_offsets(after, 16), test::chunks_at_offsets(before, 16));
  }
}

TEST(Mp4Write, ACoverWrittenTwiceReplacesTheFirstStoredPicture) {
  const Bytes png = test::read_file(test::fixture("cover.png"));
  const Bytes jpeg = test::read_file(test::fixture("cover.jpg"));
  ApiAudioTags cover;
  // Neither a MIME type nor a description is given. The last check expects "image/png", so the
  // type has to be worked out from the image data.
  cover.image = ApiImage{png, std::nullopt, std::nullopt};
  // [JPEG] and [PNG, JPEG] as ffmpeg and mutagen stored them.
  for (const auto& [name, later] : {std::pair{"m4a_faststart.m4a", std::vector<Bytes>{}},
                                    std::pair{"alac_mutagen.m4a", std::vector<Bytes>{jpeg}}}) {
    SCOPED_TRACE(name);
    Bytes file = test::read_file(test::fixture(name));
    // The second round starts from the file the first one wrote. It must replace that picture
    // again, so the count stays at one plus the later pictures instead of growing with each round.
    for (int round = 0; round < 2; ++round) {
      GenericTag tag = read_back(file);
      apply_tags(cover, tag);
      file = saved(tag, file);
    }
    GenericTag tag = read_back(file);
    // Stops the test on a wrong count, because the checks below index into the pictures.
    ASSERT_EQ(tag.pictures().size(), 1 + later.size());
    EXPECT_EQ(tag.pictures()[0].data, png);
    EXPECT_EQ(tag.pictures()[0].kind, kPictureFrontCover);
    for (size_t i = 0; i < later.size(); ++i) EXPECT_EQ(tag.pictures()[i + 1].data, later[i]);
    EXPECT_EQ(tags_from_tag(tag).image, (ApiImage{png, "image/png", std::nullopt}));
  }
}

TEST(Mp4Write, FragmentOffsetsMoveWithTheFragments) {
  Bytes before = test::read_file(test::fixture("fragmented_moof_base.m4a"));
  Bytes after = saved(tag_of({{ItemKey::track_title, "A title long enough to move the fragments"}}), before);
  // The random access index names where each "moof" now starts.
  auto moof_at = [](const Bytes& file) {
    // Starts at 4 because an atom's size stands before its identifier, and the atom begins four
    // bytes before the match. A file without a match gives 0.
    for (size_t i = 4; i + 4 <= file.size(); ++i) {
      if (equals_at(file, i, "moof")) return static_cast<uint64_t>(i - 4);
    }
    return uint64_t{0};
  };
  auto indexed_moof = [](const Bytes& file) {
    for (size_t i = 4; i + 4 <= file.size(); ++i) {
      if (!equals_at(file, i, "tfra")) continue;
      // Reads from the version byte just after the identifier. Behind it come three bytes of flags
      // and three 32-bit fields, then the first entry, whose time and offset take 8 bytes each in
      // version 1 and 4 otherwise.
      ByteReader reader(ByteView(file).subspan(i + 4));
      uint8_t version = *reader.read_u8();
      reader.skip(3 + 4 + 4 + 4);
      reader.skip(version == 1 ? 8 : 4);  // the time
      // The conditional widens the 32-bit value to 64 bits, so both return statements of the
      // lambda have the same type.
      return version == 1 ? *reader.read_u64_be() : *reader.read_u32_be();
    }
    return uint64_t{0};
  };
  // Without this the checks below would prove little: a save that left the fragments in place, or
  // a search that found none, would give equal positions.
  ASSERT_NE(moof_at(after), moof_at(before));
  // Shows that the fixture's index is right before the save and that the lambda reads the correct
  // field.
  EXPECT_EQ(indexed_moof(before), moof_at(before));
  EXPECT_EQ(indexed_moof(after), moof_at(after));

  // Fragments whose headers hold an absolute base offset cannot be moved.
  Bytes absolute = test::read_file(test::fixture("fragmented.m4a"));
  EXPECT_EQ(error_text(mp4::save_tag(tag_of({{ItemKey::track_title, "A longer title"}}), absolute)),
            "Mp4: Found an extended `tfhd` atom");
  // Unless nothing moves: the same list again is the same size.
  auto same = mp4::save_tag(read_back(absolute), absolute);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, absolute);
}

}  // namespace
}  // namespace sonitag
