// Damaged MP4 files: reading and saving them fails with the library's texts, or steps over the
// damage, and never crashes, loops or allocates what a size merely declares.
#include <gtest/gtest.h>

#include "mp4_test_atoms.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::atom;
using test::bytes_of;
using test::full_atom;
using test::joined;
using test::text_item;

const Bytes kFtyp = atom("ftyp", bytes_of("M4A ", {0, 0, 0, 0}));

Bytes u32(uint32_t v) { return bytes_of({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)}); }
Bytes u64(uint64_t v) { return joined({u32(static_cast<uint32_t>(v >> 32)), u32(static_cast<uint32_t>(v))}); }

Bytes with_moov(const Bytes& moov_body) { return joined({kFtyp, atom("moov", moov_body), atom("mdat", bytes_of("media"))}); }
Bytes with_items(const Bytes& ilst_atom) {
  return with_moov(atom("udta", full_atom("meta", joined({test::item_list_handler(), ilst_atom}))));
}

// A stbl holding one table built from raw bytes, in a file whose media data follows the moov,
// so that a growing list has to move its offsets.
Bytes with_table(std::string_view id, const Bytes& body) {
  Bytes trak = atom("trak", atom("mdia", atom("minf", atom("stbl", atom(id, body)))));
  return joined({kFtyp, atom("moov", joined({trak, test::udta_with_items(text_item("\xA9nam", "T"))})),
                 atom("mdat", bytes_of("media"))});
}

// moov > udta > udta > ... nested `depth` times, every size right.
Bytes deeply_nested(size_t depth) {
  Bytes nested;
  ByteWriter writer(nested);
  for (size_t i = 0; i < depth; ++i) {
    writer.put_u32_be(static_cast<uint32_t>(8 * (depth - i)));
    writer.put_text("udta");
  }
  return with_moov(nested);
}

GenericTag longer_title() {
  GenericTag tag(TagFormat::mp4_ilst);
  tag.push(TagItem::of_text(ItemKey::track_title, "A title longer than any in these files"));
  return tag;
}

struct Damage {
  const char* name;
  Bytes file;
  std::string read_error;  // empty: the read succeeds
  std::string save_error;  // empty: saving a longer title succeeds and reads back
};

const std::string kTooShort = "MP4 Atom: Found an invalid length (< 8)";
const std::string kNoMoovRead = "Mp4: No \"moov\" atom found";
const std::string kNoMoovSave = "Mp4: Could not find \"moov\" atom in target file";

std::vector<Damage> damages() {
  Bytes faststart = test::mp4_file(test::udta_with_items(text_item("\xA9nam", "T")));
  Bytes moov_end = test::mp4_file(test::udta_with_items(text_item("\xA9nam", "T")), {.moov_first = false});
  Bytes moov_end_size_zero = moov_end;
  for (size_t i = 4; i + 4 <= moov_end.size(); ++i) {
    if (equals_at(moov_end, i, "moov")) patch_u32(moov_end_size_zero, i - 4, 0, true);  // "to the end of the file"
  }
  Bytes ilst_to_end = with_moov(atom("udta", full_atom("meta", joined({test::item_list_handler(), u32(0), bytes_of("ilst"),
                                                                       text_item("\xA9nam", "T")}))));
  return {
      {"atom_size_below_eight", joined({kFtyp, u32(4), bytes_of("free"), atom("moov")}), kTooShort, kTooShort},
      {"extended_size_below_sixteen", joined({kFtyp, u32(1), bytes_of("free"), u64(12), atom("moov")}), kTooShort,
       kTooShort},
      {"child_size_below_eight", with_moov(joined({u32(7), bytes_of("udta")})), kTooShort, kTooShort},
      {"udta_beyond_moov", with_moov(joined({u32(64), bytes_of("udta"), bytes_of("meta")})),
       "Mp4: uncaught size mismatch, reader position: 88 (expected <= 36)",
       "Mp4: uncaught size mismatch, reader position: 88 (expected <= 36)"},
      // The items end there (see ItemsEndAtAnItemOfAnImpossibleSize).
      {"item_beyond_ilst", with_items(atom("ilst", joined({u32(100), bytes_of("\xA9nam")}))), "", ""},
      {"ilst_size_four_gib", with_items(joined({u32(0xFFFFFFFF), bytes_of("ilst")})),
       "Mp4: uncaught size mismatch, reader position: 4294967372 (expected <= 85)",
       "Mp4: uncaught size mismatch, reader position: 4294967372 (expected <= 85)"},
      {"ilst_extended_size_beyond_file", with_items(joined({u32(1), bytes_of("ilst"), u64(uint64_t{1} << 62)})),
       "Mp4: uncaught size mismatch, reader position: 4611686018427387981 (expected <= 93)",
       "Mp4: uncaught size mismatch, reader position: 4611686018427387981 (expected <= 93)"},
      {"extended_header_cut_short", with_moov(joined({u32(1), bytes_of("udta"), u32(0)})),
       "Mp4: uncaught size mismatch, reader position: 40 (expected <= 36)",
       "Mp4: uncaught size mismatch, reader position: 40 (expected <= 36)"},
      {"meta_without_version", with_moov(atom("udta", atom("meta", bytes_of({0, 0})))),
       "Mp4: uncaught size mismatch, reader position: 44 (expected <= 42)",
       "Mp4: uncaught size mismatch, reader position: 44 (expected <= 42)"},
      // Taken for a QuickTime "meta" (no version and flags), its size-0 handler would swallow the
      // list a save puts after it; it is read as a full atom instead, whose first child is damaged.
      {"quicktime_meta_handler_of_size_zero",
       with_moov(atom("udta", atom("meta", joined({u32(0), bytes_of("hdlr"), u32(0), text_item("\xA9nam", "T")})))),
       "Mp4: uncaught size mismatch, reader position: 1751411870 (expected <= 77)",
       "Mp4: uncaught size mismatch, reader position: 1751411870 (expected <= 77)"},
      {"zero_size_moov_at_end", moov_end_size_zero, "", ""},
      {"zero_size_ilst_to_end_of_meta", ilst_to_end, "", ""},
      {"deeply_nested_atoms", deeply_nested(100000), "", ""},
      {"media_data_cut_off", Bytes(faststart.begin(), faststart.end() - 40), "", ""},
      {"moov_cut_off", Bytes(moov_end.begin(), moov_end.end() - 10), kNoMoovRead, kNoMoovSave},
      {"no_moov", joined({kFtyp, atom("mdat", bytes_of("media"))}), kNoMoovRead, kNoMoovSave},
      {"stco_entries_beyond_atom", with_table("stco", joined({u32(0), u32(1000), u32(64)})), "",
       "Mp4: uncaught size mismatch, reader position: 4008 (expected <= 12)"},
      {"stco_with_64_bit_entries", with_table("stco", joined({u32(0), u32(1), u64(64)})), "",
       "Mp4: Found an extended `stco` atom"},
      {"co64_with_32_bit_entries", with_table("co64", joined({u32(0), u32(2), u32(64), u32(80)})), "",
       "Mp4: Expected `co64` atom to be extended"},
      {"co64_entries_beyond_atom", with_table("co64", joined({u32(0), u32(0xFFFFFFFF), u64(64)})), "",
       "Mp4: uncaught size mismatch, reader position: 34359738368 (expected <= 16)"},
      {"stco_without_count", with_table("stco", u32(0)), "",
       "Mp4: uncaught size mismatch, reader position: 8 (expected <= 4)"},
      {"tfra_entries_beyond_atom",
       joined({faststart, atom("mfra", atom("tfra", joined({u32(0), u32(1), u32(0), u32(500), u64(0)})))}), "",
       "Mp4: uncaught size mismatch, reader position: 5516 (expected <= 24)"},
      {"tfhd_with_base_offset",
       joined({faststart, atom("moof", atom("traf", atom("tfhd", joined({u32(1), u32(1), u64(0)})))),
               atom("mdat", bytes_of("more"))}),
       "", "Mp4: Found an extended `tfhd` atom"},
  };
}

// The items before an item atom whose size does not fit the list are read, with a warning at the
// item; a save writes them and nothing of what followed.
TEST(Mp4Damage, ItemsEndAtAnItemOfAnImpossibleSize) {
  const Bytes title = text_item("\xA9nam", "T");
  const Bytes album = text_item("\xA9" "alb", "A");
  const Bytes beyond = joined({u32(100), bytes_of("\xA9" "ART")});
  const Bytes too_short = joined({u32(3), bytes_of("\xA9" "ART")});
  // Positions in the texts count from the start of the list's body.
  const size_t body = title.size() + beyond.size() + album.size();
  const std::pair<Bytes, std::string> bad_items[] = {
      {beyond, "Mp4: uncaught size mismatch, reader position: " + std::to_string(title.size() + 100) + " (expected <= " +
                   std::to_string(body) + ")"},
      {too_short, kTooShort},
  };
  for (const auto& [bad, text] : bad_items) {
    SCOPED_TRACE(text);
    Bytes file = with_items(atom("ilst", joined({title, bad, album})));
    auto read = test::read_mp4(file);
    ASSERT_TRUE(read.ok() && read->size() == 1u);
    const GenericTag& tag = read->front();
    EXPECT_EQ(tag.items(), std::vector<TagItem>{TagItem::of_text(ItemKey::track_title, "T")});
    // The list's body ends where the media data atom begins.
    const uint64_t ilst_body = file.size() - atom("mdat", bytes_of("media")).size() - (title.size() + bad.size() + album.size());
    EXPECT_EQ(tag.warnings(), (std::vector<ReadWarning>{{text, ilst_body + title.size()}}));

    auto saved = mp4::save_tag(tag, file);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    auto back = test::read_mp4(*saved);
    ASSERT_TRUE(back.ok() && back->size() == 1u);
    EXPECT_EQ(back->front().items(), tag.items());
    EXPECT_TRUE(back->front().warnings().empty());
  }
}

TEST(Mp4Damage, ReadsAndSavesFailWithTheirTextsOrStepOver) {
  for (const Damage& damage : damages()) {
    SCOPED_TRACE(damage.name);
    auto read = test::read_mp4(damage.file);
    EXPECT_EQ(read.ok() ? std::string() : read.error().text(), damage.read_error);
    auto saved = mp4::save_tag(longer_title(), damage.file);
    EXPECT_EQ(saved.ok() ? std::string() : saved.error().text(), damage.save_error);
    if (saved.ok()) {
      auto back = test::read_mp4(*saved);
      ASSERT_TRUE(back.ok()) << back.error().text();
      ASSERT_EQ(back->size(), 1u);
      EXPECT_EQ(*back->front().first_text(ItemKey::track_title), "A title longer than any in these files");
    }
  }
}

// Cuts a file at every length and breaks every byte of it in turn: whatever the damage, reading
// and saving return.
TEST(Mp4Damage, EveryCutAndEveryBrokenByteOfAFile) {
  Bytes file = test::mp4_file(test::udta_with_items(joined({text_item("\xA9nam", "T"),
                                                            atom("covr", test::data_atom(13, bytes_of("jpeg")))})),
                              {.moov_first = true, .wide_offsets = true, .chunks = 2, .chunk_size = 8});
  size_t failures = 0;
  auto exercise = [&](const Bytes& damaged) {
    auto read = test::read_mp4(damaged);
    auto saved = mp4::save_tag(longer_title(), damaged);
    failures += !read.ok() + !saved.ok();
  };
  for (size_t length = 0; length < file.size(); ++length) exercise(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
  for (size_t at = 0; at < file.size(); ++at) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x07}, uint8_t{0xFF}}) {
      Bytes damaged = file;
      damaged[at] = value;
      exercise(damaged);
    }
  }
  EXPECT_GT(failures, 0u);  // the damage was noticed somewhere, not only stepped over
}

}  // namespace
}  // namespace sonitag
