// Ogg Vorbis, Opus and Speex: reading the comment packet, rebuilding it on save with the header
// pages laid out again, and the pages after them renumbered.
#include <gtest/gtest.h>

#include "containers/container_table.h"
#include "containers/identify.h"
#include "containers/read_tag_set.h"
#include "containers/save_tag.h"
#include "containers/ogg/ogg_file.h"
#include "containers/ogg/ogg_headers.h"
#include "containers/ogg/ogg_paging.h"
#include "counting_source.h"
#include "test_support.h"
#include "saved_bytes.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::bytes_of;
using test::repeated;

// Tests reading and saving the comments of Ogg streams, on fixtures and on streams assembled page
// by page. pages_of splits a stream back into pages, each kept as a parsed header with its own
// bytes, and most checks work on that list. Ordinary saves go through save_checked, which holds
// them to one set of rules for page numbering, checksums, header packets and audio. Streams that
// are damaged or hold other codecs' pages are saved directly, and the tests compare error texts or
// exact bytes. The last tests look at how packets are laid over pages and how much of a file is
// read.
struct Page {
  ogg::PageHeader header;
  Bytes bytes;
};

// Expects pages back to back from offset 0. At the first place without a page header it records a
// failure and returns the pages found so far, so streams with junk between pages have to be
// compared as raw bytes instead.
std::vector<Page> pages_of(const Bytes& stream) {
  SpanSource source(stream);
  std::vector<Page> pages;
  uint64_t offset = 0;
  while (offset < stream.size()) {
    auto header = ogg::read_page_header(source, offset);
    if (!header.ok()) {
      ADD_FAILURE() << "no page at " << offset << ": " << header.error().text();
      break;
    }
    pages.push_back({*header, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                                    stream.begin() + static_cast<std::ptrdiff_t>(header->end()))});
    // Offsets in a parsed header count from the start of the stream, so end() is both the end of
    // the copy and the start of the next page.
    offset = header->end();
  }
  return pages;
}

// Pages of audio: those that end a packet past the headers.
bool is_audio_page(const Page& page) { return page.header.granule != 0 && page.header.granule != ogg::kNoPacketEnds; }

// Every page has a valid checksum, and each stream's pages are numbered from 0 without a gap.
void expect_well_formed(const Bytes& stream) {
  // Keyed by serial number, with a missing entry starting at 0, so streams that are interleaved or
  // chained are counted apart from one another.
  std::map<uint32_t, uint32_t> next_sequence;
  for (const Page& page : pages_of(stream)) {
    EXPECT_TRUE(ogg::has_valid_checksum(page.bytes)) << "page " << page.header.sequence;
    EXPECT_EQ(page.header.sequence, next_sequence[page.header.serial]++);
  }
}

// Returns an empty tag unless exactly one tag was read. A stream without comments therefore looks
// the same as one whose comments are empty, and tests that need to tell them apart call read_tags
// themselves.
GenericTag read_comments(const Bytes& stream, ContainerKind kind) {
  SpanSource source(stream);
  auto tags = test::read_tags(source, kind);
  EXPECT_TRUE(tags.ok()) << (tags.ok() ? "" : tags.error().text());
  if (!tags.ok() || tags->size() != 1) return GenericTag(TagFormat::vorbis_comments);
  return tags->front();
}

// Index 0 is the identification packet and index 1 the comment packet; a codec's further headers
// follow. The packets are copied out because the scan they belong to ends with this function.
std::vector<Bytes> header_packets(const Bytes& stream) {
  SpanSource source(stream);
  auto scan = ogg::scan_headers(source, ogg::ScanUntil::clean_page_end, "");
  EXPECT_TRUE(scan.ok());
  std::vector<Bytes> packets;
  if (scan.ok()) {
    for (auto& packet : scan->packets) packets.emplace_back(packet.data.bytes().begin(), packet.data.bytes().end());
  }
  return packets;
}

std::string error_text(const Result<Bytes>& result) { return result.ok() ? "<saved>" : result.error().text(); }

// Saves, and checks what every save must keep: valid pages, the other header packets, the audio
// pages apart from their sequence numbers, and the same bytes from a second save.
Bytes save_checked(const GenericTag& tag, const Bytes& stream, ContainerKind kind) {
  auto saved = ogg::save_tag(tag, stream, kind);
  EXPECT_TRUE(saved.ok()) << error_text(saved);
  if (!saved.ok()) return {};
  expect_well_formed(*saved);
  std::vector<Bytes> before = header_packets(stream), after = header_packets(*saved);
  EXPECT_EQ(before.size(), after.size());
  // A wrong count is reported above without ending the function, so the loop stops at the shorter
  // list.
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    // The comment packet is the one header packet a save may change.
    if (i != 1) {
      EXPECT_EQ(before[i], after[i]) << "header packet " << i;
    }
  }
  // Header pages have granule 0, and pages on which no packet ends carry the special value, so
  // neither gets into these lists. That matters because a save may change the number of header
  // pages, while the audio pages must match one to one.
  std::vector<Page> old_audio, new_audio;
  for (Page& p : pages_of(stream)) if (is_audio_page(p)) old_audio.push_back(p);
  for (Page& p : pages_of(*saved)) if (is_audio_page(p)) new_audio.push_back(p);
  EXPECT_EQ(old_audio.size(), new_audio.size());
  for (size_t i = 0; i < std::min(old_audio.size(), new_audio.size()); ++i) {
    const ogg::PageHeader &a = old_audio[i].header, &b = new_audio[i].header;
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.granule, b.granule);
    EXPECT_EQ(a.lacing, b.lacing);
    // Compares from the body on, because the sequence number and the checksum in the page header
    // may change. Subtracting the page's own offset turns the stream position of the body into a
    // position within the copied page.
    EXPECT_TRUE(std::equal(old_audio[i].bytes.begin() + static_cast<std::ptrdiff_t>(a.body_offset() - a.offset),
                           old_audio[i].bytes.end(),
                           new_audio[i].bytes.begin() + static_cast<std::ptrdiff_t>(b.body_offset() - b.offset)));
  }
  auto again = ogg::save_tag(tag, *saved, kind);
  // One boolean check reads the second result only if it succeeded, and keeps gtest from printing
  // two whole files when they differ.
  EXPECT_TRUE(again.ok() && *again == *saved) << "saving again changes the file";
  return *saved;
}

// Title and picture count are what the untouched fixture holds, before the test changes anything.
struct FixtureCase {
  const char* file;
  ContainerKind kind;
  const char* title;
  size_t pictures;
};

// Has no members of its own; TEST_P needs a class that carries the parameter.
class OggFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(OggFixture, ReadsAndRewritesTheCommentPacket) {
  const FixtureCase& c = GetParam();
  Bytes stream = test::read_file(test::fixture(c.file));
  GenericTag tag = read_comments(stream, c.kind);
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), c.title);
  EXPECT_EQ(tag.pictures().size(), c.pictures);

  // The same tag written back reads back the same; a changed one reads back changed.
  EXPECT_EQ(read_comments(save_checked(tag, stream, c.kind), c.kind), tag);
  tag.set_item(ItemKey::track_title, std::string(300, 'T'));
  // The picture's 70,000 bytes exceed the 255 × 255 = 65,025 bytes that one page can hold, so the
  // comment packet has to go on over several pages.
  tag.pictures().push_back({repeated(70000, 0x42), "second", PictureFormat::of(PictureFormat::Type::jpeg), 4});
  EXPECT_EQ(read_comments(save_checked(tag, stream, c.kind), c.kind), tag);
  GenericTag cleared(TagFormat::vorbis_comments);
  // Starts again from the original stream, so fields and pictures that were really there have to
  // disappear.
  EXPECT_EQ(read_comments(save_checked(cleared, stream, c.kind), c.kind), cleared);
}

INSTANTIATE_TEST_SUITE_P(Files, OggFixture,
                         testing::Values(FixtureCase{"vorbis_oggenc.ogg", ContainerKind::vorbis, "Oggenc Title", 0},
                                         FixtureCase{"vorbis_big_picture.ogg", ContainerKind::vorbis, "Oggenc Title", 1},
                                         FixtureCase{"vorbis_coverart.ogg", ContainerKind::vorbis, "Oggenc Title", 1},
                                         FixtureCase{"vorbis_chained.ogg", ContainerKind::vorbis, "Oggenc Title", 0},
                                         FixtureCase{"ffmpeg.ogg", ContainerKind::vorbis, "FF Vorbis", 0},
                                         FixtureCase{"opus_opusenc.opus", ContainerKind::opus, "Opusenc Title", 1},
                                         FixtureCase{"opus_mutagen.opus", ContainerKind::opus, "Mutagen Opus", 0},
                                         FixtureCase{"speex_speexenc.spx", ContainerKind::speex, "Speex Title", 0},
                                         FixtureCase{"ffmpeg.spx", ContainerKind::speex, "FF Speex", 0}),
                         [](const testing::TestParamInfo<FixtureCase>& info) {
                           std::string name = info.param.file;
                           // gtest allows no dots in test names. The extension stays as part of
                           // the name, which keeps ffmpeg.ogg and ffmpeg.spx apart.
                           for (char& ch : name) if (ch == '.') ch = '_';
                           return name;
                         });

TEST(OggRead, PicturesFromFieldsAndTheLegacyCoverField) {
  GenericTag big = read_comments(test::read_file(test::fixture("opus_opusenc.opus")), ContainerKind::opus);
  ASSERT_EQ(big.pictures().size(), 1u);
  EXPECT_EQ(big.pictures()[0].kind, kPictureFrontCover);
  EXPECT_EQ(big.pictures()[0].description, "Big front");
  EXPECT_EQ(big.pictures()[0].data, test::read_file(test::fixture("cover_big.png")));
  EXPECT_EQ(*big.first_text(ItemKey::encoder_software), "opusenc from opus-tools 0.2") << "a real ENCODER field";

  Bytes legacy = test::read_file(test::fixture("vorbis_coverart.ogg"));
  GenericTag tag = read_comments(legacy, ContainerKind::vorbis);
  ASSERT_EQ(tag.pictures().size(), 1u);
  // The picture from the legacy field comes back with the kind "other", and the save below has to
  // keep that kind when it writes the new field.
  EXPECT_EQ(tag.pictures()[0].kind, kPictureOther);
  EXPECT_EQ(tag.pictures()[0].format, PictureFormat::of(PictureFormat::Type::png));
  EXPECT_EQ(tag.pictures()[0].data, test::read_file(test::fixture("cover.png")));
  // After a save the picture is a METADATA_BLOCK_PICTURE field; COVERART is gone.
  Bytes saved = save_checked(tag, legacy, ContainerKind::vorbis);
  // The raw packet is searched because both kinds of field read back as pictures, so the tag alone
  // could not tell which one was written.
  Bytes packet = header_packets(saved)[1];
  std::string comment_packet(packet.begin(), packet.end());
  EXPECT_EQ(comment_packet.find("COVERART="), std::string::npos);
  EXPECT_NE(comment_packet.find("METADATA_BLOCK_PICTURE="), std::string::npos);
  EXPECT_EQ(read_comments(saved, ContainerKind::vorbis), tag);
}

TEST(OggSave, ClearingAnOpusFileKeepsTheVendorAndNoFields) {
  Bytes stream = test::read_file(test::fixture("opus_opusenc.opus"));
  Bytes cleared = save_checked(GenericTag(TagFormat::vorbis_comments), stream, ContainerKind::opus);
  std::string_view vendor = "libopus 1.3.1, libopusenc 0.2.1";
  // Signature, vendor length, vendor and field count: 8 + 4 + 31 + 4 = 47 bytes. Lengths are
  // 32-bit little-endian, so a vendor shorter than 256 bytes needs just the first of the four.
  Bytes expected = bytes_of("OpusTags", {static_cast<int>(vendor.size()), 0, 0, 0}, vendor, {0, 0, 0, 0});
  EXPECT_EQ(header_packets(cleared)[1], expected);
  // The multi-page packet shrinks to one page; the audio pages move up by one number.
  EXPECT_EQ(pages_of(cleared).size(), pages_of(stream).size() - 1);
}

TEST(OggSave, AVorbisCommentPacketEndsWithTheFramingBitAndNoEncoderFieldIsAdded) {
  Bytes stream = test::read_file(test::fixture("vorbis_oggenc.ogg"));
  GenericTag tag(TagFormat::vorbis_comments);
  tag.push(TagItem::of_text(ItemKey::track_title, "T"));
  Bytes packet = header_packets(save_checked(tag, stream, ContainerKind::vorbis))[1];
  std::string_view vendor = "Xiph.Org libVorbis I 20200704 (Reducing Environment)";
  // After the vendor come the count 1, the field length 7 for "TITLE=T", and the closing byte 1.
  // Comparing the whole packet also rules out an extra field.
  EXPECT_EQ(packet, bytes_of("\x03vorbis", {static_cast<int>(vendor.size()), 0, 0, 0}, vendor, {1, 0, 0, 0},
                             {7, 0, 0, 0}, "TITLE=T", {1}));
}

TEST(OggSave, AChainedStreamAfterTheFirstIsKeptByteForByte) {
  Bytes chained = test::read_file(test::fixture("vorbis_chained.ogg"));
  Bytes first_link = test::read_file(test::fixture("vorbis_oggenc.ogg"));
  GenericTag tag(TagFormat::vorbis_comments);
  // This picture makes the first stream's comments take more pages, so its later pages are
  // renumbered, while the pages of the second stream must keep their numbers.
  tag.pictures().push_back({repeated(100000, 1), std::nullopt, std::nullopt, kPictureFrontCover});
  Bytes saved = save_checked(tag, chained, ContainerKind::vorbis);
  // The size of vorbis_oggenc.ogg marks the cut, so the chained fixture has to begin with exactly
  // that file.
  Bytes second_link(chained.begin() + static_cast<std::ptrdiff_t>(first_link.size()), chained.end());
  ASSERT_GT(saved.size(), second_link.size());
  // Compares backwards from the end, because the first stream changed its length and the new start
  // of the second one is not known.
  EXPECT_TRUE(std::equal(second_link.rbegin(), second_link.rend(), saved.rbegin()));
}

// A stream of id packet, comment packet and audio pages, built here so that pages can be damaged.
struct BuiltStream {
  Bytes bytes;
  std::vector<size_t> page_offsets;
};

// Builds one page on which the given packets both start and end. Together they may need at most
// 255 lacing values, the most a page can have.
Bytes page_of(uint32_t serial, uint32_t sequence, uint8_t flags, uint64_t granule, std::vector<Bytes> packets) {
  ogg::PageHeader header;
  header.flags = flags;
  header.granule = granule;
  header.serial = serial;
  header.sequence = sequence;
  Bytes body;
  for (const Bytes& p : packets) {
    // A packet is written as values of 255 and a last one below 255, which marks its end: 600
    // bytes give 255, 255, 90, and 510 give 255, 255, 0. An empty packet still gets a single 0.
    // Leaving the loop before the subtraction keeps the unsigned count from wrapping.
    for (size_t left = p.size();; left -= 255) {
      header.lacing.push_back(static_cast<uint8_t>(std::min<size_t>(left, 255)));
      if (left < 255) break;
    }
    body.insert(body.end(), p.begin(), p.end());
  }
  return ogg::build_page(header, body);
}

// Counts and lengths are written as one byte followed by three zeros, so there must be fewer than
// 256 fields, each shorter than 256 bytes. The vendor is the single letter "v".
Bytes opus_comment_packet(std::vector<std::string_view> fields) {
  Bytes packet = bytes_of("OpusTags", {1, 0, 0, 0}, "v", {static_cast<int>(fields.size()), 0, 0, 0});
  for (std::string_view f : fields) {
    Bytes field = bytes_of({static_cast<int>(f.size()), 0, 0, 0}, f);
    packet.insert(packet.end(), field.begin(), field.end());
  }
  return packet;
}

// One channel and a pre-skip of 0x38 + 1 × 256 = 312 samples, which the duration check further
// down subtracts.
const Bytes kOpusHead = bytes_of("OpusHead", {1, 1, 0x38, 1, 0x80, 0xBB, 0, 0, 0, 0, 0});

// Stream 99 has a page on either side of the comment page of stream 7. When the comments grow by a
// page, the new page must go in before the second foreign page, and the numbers of stream 99 must
// not follow those of stream 7.
TEST(OggSave, PagesOfAnotherStreamKeepTheirBytesAndOrder) {
  Bytes foreign_first = page_of(99, 0, ogg::kFirstPageOfStream, 0, {bytes_of("\x80theora", repeated(35, 0))});
  Bytes foreign_second = page_of(99, 1, 0, 0, {bytes_of("\x81theora", repeated(10, 0))});
  Bytes stream = bytes_of({page_of(7, 0, ogg::kFirstPageOfStream, 0, {kOpusHead}), foreign_first,
                         page_of(7, 1, 0, 0, {opus_comment_packet({"TITLE=old"})}), foreign_second,
                         page_of(7, 2, ogg::kLastPageOfStream, 960, {repeated(20, 0xA5)})});
  GenericTag tag = read_comments(stream, ContainerKind::opus);
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), "old");
  tag.set_item(ItemKey::track_title, std::string(70000, 'x'));  // two pages now
  auto saved = ogg::save_tag(tag, stream, ContainerKind::opus);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  expect_well_formed(*saved);
  std::vector<Page> pages = pages_of(*saved);
  // Five pages went in and the comments now take two instead of one. The audio page of stream 7
  // moves from number 2 to 3, as the foreign pages do not count towards its numbering.
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_EQ(pages[1].bytes, foreign_first);
  EXPECT_EQ(pages[4].bytes, foreign_second);
  EXPECT_EQ(pages[5].header.sequence, 3u);
  EXPECT_EQ(pages[5].header.granule, 960u);
  EXPECT_EQ(*read_comments(*saved, ContainerKind::opus).first_text(ItemKey::track_title), std::string(70000, 'x'));
}

// A video file's audio: a Theora stream begins first, the Opus stream beside it. The Opus stream
// is found, read and saved; every page of the Theora stream keeps its bytes.
TEST(OggSave, TheCodecsStreamIsFoundBesideOneThatBeginsFirst) {
  const Bytes video_first = page_of(99, 0, ogg::kFirstPageOfStream, 0, {bytes_of("\x80theora", repeated(35, 0))});
  const Bytes video_headers = page_of(99, 1, 0, 0, {bytes_of("\x81theora", repeated(10, 0)), bytes_of("\x82theora", repeated(9, 0))});
  const Bytes video_data = page_of(99, 2, ogg::kLastPageOfStream, 5, {repeated(40, 0x77)});
  // The Theora stream has the first and the last page of the file, so neither end can be taken for
  // the Opus stream. The serial numbers 99 and 7 tell them apart.
  Bytes stream = bytes_of({video_first, page_of(7, 0, ogg::kFirstPageOfStream, 0, {kOpusHead}), video_headers,
                           page_of(7, 1, 0, 0, {opus_comment_packet({"TITLE=beside"})}),
                           page_of(7, 2, ogg::kLastPageOfStream, 960, {repeated(20, 0xA5)}), video_data});
  SpanSource source(stream);
  auto kind = identify(source);
  ASSERT_TRUE(kind.ok());
  // Identification has to look past the first page, which belongs to a codec that carries no tags
  // here.
  EXPECT_EQ(*kind, std::optional(ContainerKind::opus));
  EXPECT_EQ(*read_comments(stream, ContainerKind::opus).first_text(ItemKey::track_title), "beside");
  auto audio = read_audio_properties(source, ContainerKind::opus);
  ASSERT_TRUE(audio.ok());
  EXPECT_EQ(audio->channels, std::optional<uint32_t>(1));
  // The last granule counts samples at 48 per millisecond and includes the pre-skip: (960 - 312) /
  // 48 = 13.5 ms. The granule 5 of the Theora stream's last page must not be used, although that
  // page ends the file.
  EXPECT_EQ(audio->duration_ms, std::optional<double>((960.0 - 312) / 48));

  GenericTag tag(TagFormat::vorbis_comments);
  tag.push(TagItem::of_text(ItemKey::track_title, std::string(70000, 'x')));  // two pages now
  // This save_tag is not told the container kind, so finding the Opus stream is part of what is
  // tested.
  auto saved = save_tag(tag, stream);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  expect_well_formed(*saved);
  std::vector<Bytes> video;
  for (const Page& page : pages_of(*saved)) {
    if (page.header.serial == 99) video.push_back(page.bytes);
  }
  EXPECT_EQ(video, (std::vector<Bytes>{video_first, video_headers, video_data}));
  std::vector<Page> pages = pages_of(*saved);
  EXPECT_EQ(pages[0].bytes, video_first) << "the first pages of the streams stay before every other page";
  EXPECT_EQ(*read_comments(*saved, ContainerKind::opus).first_text(ItemKey::track_title), std::string(70000, 'x'));
}

// The bytes behind the last field are kept or dropped by the lowest bit of the first one: 0x01
// keeps all three, 0x00 drops them. save_checked saves twice, so kept bytes must also survive a
// second rewrite without being doubled.
TEST(OggSave, OpusDataAfterTheCommentsIsKeptWhenItsFirstBitIsSet) {
  for (int first_byte : {0x01, 0x00}) {
    // The outer call joins the comments and the three extra bytes into one packet; as separate
    // packets the extra bytes would not belong to the comments.
    Bytes comments = bytes_of({opus_comment_packet({"TITLE=a"}), bytes_of({first_byte, 0x22, 0x33})});
    Bytes stream = bytes_of({page_of(7, 0, ogg::kFirstPageOfStream, 0, {kOpusHead}), page_of(7, 1, 0, 0, {comments}),
                           page_of(7, 2, ogg::kLastPageOfStream, 960, {repeated(20, 0xA5)})});
    Bytes packet = header_packets(save_checked(GenericTag(TagFormat::vorbis_comments), stream, ContainerKind::opus))[1];
    Bytes expected = bytes_of({opus_comment_packet({}), first_byte ? bytes_of({first_byte, 0x22, 0x33}) : Bytes{}});
    EXPECT_EQ(packet, expected);
  }
}

// The text is the error expected from reading and saving alike, and the name becomes the last part
// of the test's name.
struct Damage {
  const char* name;
  Bytes stream;
  const char* text;
};

class OggDamaged : public testing::TestWithParam<Damage> {};

TEST_P(OggDamaged, IsRefusedByReadingAndSaving) {
  const Damage& d = GetParam();
  SpanSource source(d.stream);
  auto read = test::read_tags(source, ContainerKind::opus);
  // Must stop the test here, since the next line asks the result for its error.
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), d.text);
  EXPECT_EQ(error_text(ogg::save_tag(GenericTag(TagFormat::vorbis_comments), d.stream, ContainerKind::opus)), d.text);
}

Bytes first_page() { return page_of(7, 0, ogg::kFirstPageOfStream, 0, {kOpusHead}); }

// Takes the bytes by value, so the caller's page stays whole. n must not be larger than the page,
// or the unsigned size wraps.
Bytes without_last_bytes(Bytes bytes, size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

// Changes one byte and leaves the checksum as it was. The positions follow the Ogg page header: 4
// is the version, 5 the flags, 22 the start of the checksum, 26 the segment count and 27 the first
// lacing value.
Bytes with_byte(Bytes bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// A comment packet over two pages, the second of which is missing or out of place.
Bytes comment_over_two_pages(uint32_t second_sequence, uint8_t second_flags) {
  // The packet is filled up with zeros to 300 bytes, split as 255 + 45. What matters is the
  // length, since the packet has to go on over a second page.
  Bytes packet = opus_comment_packet({std::string_view("TITLE=0123456789012345678901234567890123456789")});
  packet.resize(300, 0);  // the first page holds 255 bytes and ends inside the packet
  // A last lacing value of 255 says that the packet goes on, so the reader must look for the rest
  // on the next page of the stream. Number 1 follows the identification page.
  ogg::PageHeader head{0, 0, 0, 7, 1, {255}, 0};
  // The value 45 ends the packet. The rest would be accepted with number 2 and the continued flag;
  // the two rows that use this function break one of these conditions each.
  ogg::PageHeader rest{0, second_flags, 0, 7, second_sequence, {45}, 0};
  return bytes_of({first_page(), ogg::build_page(head, ByteView(packet).first(255)),
                 ogg::build_page(rest, ByteView(packet).subspan(255))});
}

// Each row spoils one thing. In "lacing_beyond_file" the comment packet is 17 bytes long but the
// page claims 250, so the read runs past the end of the stream. Most rows begin with an intact
// identification page, so the error must come from the page after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, OggDamaged,
    testing::Values(
        Damage{"truncated_page", without_last_bytes(first_page(), 5),
               "Too little data is available for the expected read"},
        Damage{"page_without_capture_pattern", bytes_of({first_page(), bytes_of("NotAPage", repeated(40, 0))}),
               "Page is missing a magic signature"},
        Damage{"page_of_version_1", bytes_of({first_page(), with_byte(page_of(7, 1, 0, 0, {opus_comment_packet({})}), 4, 1)}),
               "Invalid stream structure version (Should always be 0)"},
        Damage{"page_without_segments", bytes_of({first_page(), with_byte(page_of(7, 1, 0, 0, {opus_comment_packet({})}), 26, 0)}),
               "Page has a segment count < 1"},
        Damage{"lacing_beyond_file", bytes_of({first_page(), with_byte(page_of(7, 1, 0, 0, {opus_comment_packet({})}), 27, 250)}),
               "Too little data is available for the expected read"},
        Damage{"stream_without_comment_packet", first_page(), "OGG: Expected comment packet"},
        Damage{"packet_spanning_a_missing_page", comment_over_two_pages(3, ogg::kContinuedPacket),
               "OGG: Expected comment packet"},
        Damage{"continuation_not_flagged", comment_over_two_pages(2, 0), "OGG: Expected comment packet"},
        Damage{"first_page_continues_a_packet", with_byte(first_page(), 5, ogg::kContinuedPacket | ogg::kFirstPageOfStream),
               "OGG: Expected identification packet"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Reading and saving differ here on purpose: a reader can report a stream without comments, but a
// save has no comment packet whose vendor it could keep and must not overwrite a packet it does
// not recognise.
TEST(OggSave, ASecondPacketWithoutTheCommentSignatureIsRefused) {
  Bytes stream = bytes_of({first_page(), page_of(7, 1, 0, 0, {bytes_of("OpusTagz", repeated(8, 0))})});
  SpanSource source(stream);
  auto tags = test::read_tags(source, ContainerKind::opus);
  ASSERT_TRUE(tags.ok());
  EXPECT_TRUE(tags->empty()) << "reading finds no comments";
  EXPECT_EQ(error_text(ogg::save_tag(GenericTag(TagFormat::vorbis_comments), stream, ContainerKind::opus)),
            "Opus: File missing magic signature");
}

TEST(OggSave, AVendorStringLongerThanThePacketIsRefused) {
  Bytes comments = opus_comment_packet({});
  // Byte 8 is the low byte of the vendor length, right after the signature. It now claims 64 bytes
  // while just 5 are left in the packet: the vendor "v" and the four bytes of the field count.
  comments[8] = 0x40;
  Bytes stream = bytes_of({first_page(), page_of(7, 1, 0, 0, {comments})});
  EXPECT_TRUE(read_comments(stream, ContainerKind::opus).empty()) << "reading steps over it";
  EXPECT_EQ(error_text(ogg::save_tag(GenericTag(TagFormat::vorbis_comments), stream, ContainerKind::opus)),
            "OGG: File has an invalid vendor string");
}

// The save must split the shared first page, so two pages become three and the audio page moves
// from number 1 to 2. The first page is compared whole, which shows that it keeps its flag and no
// longer holds the comments.
TEST(OggSave, AnIdentificationPacketSharingItsPageGetsAPageOfItsOwn) {
  Bytes stream = bytes_of({page_of(7, 0, ogg::kFirstPageOfStream, 0, {kOpusHead, opus_comment_packet({"TITLE=a"})}),
                         page_of(7, 1, ogg::kLastPageOfStream, 960, {repeated(20, 0xA5)})});
  GenericTag tag = read_comments(stream, ContainerKind::opus);
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), "a");
  Bytes saved = save_checked(tag, stream, ContainerKind::opus);
  std::vector<Page> pages = pages_of(saved);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].bytes, page_of(7, 0, ogg::kFirstPageOfStream, 0, {kOpusHead}));
  EXPECT_EQ(pages[1].bytes, page_of(7, 1, 0, 0, {opus_comment_packet({"TITLE=a"})}));
  EXPECT_EQ(pages[2].header.sequence, 2u);
}

// The empty packet is one lacing value of 0. Speex comments have no signature to check, so the
// first thing found missing is the vendor length, and that sets the error. Reading takes the same
// packet as a tag without fields.
TEST(OggSave, speex_empty_comment_packet) {
  Bytes stream = bytes_of({page_of(7, 0, ogg::kFirstPageOfStream, 0, {bytes_of("Speex   ", repeated(72, 0))}),
                         page_of(7, 1, 0, 0, {Bytes{}})});
  GenericTag tag = read_comments(stream, ContainerKind::speex);
  EXPECT_TRUE(tag.empty());
  EXPECT_EQ(error_text(ogg::save_tag(tag, stream, ContainerKind::speex)), "OGG: File has an invalid vendor string");
}

TEST(OggSave, DamageAfterTheHeadersIsCopiedAsItIs) {
  Bytes audio = page_of(7, 2, 0, 960, {repeated(30, 0xA5)});
  // Byte 22 belongs to the checksum, so the page still parses but no longer verifies.
  Bytes bad_checksum = with_byte(page_of(7, 3, 0, 1920, {repeated(30, 0xA6)}), 22, 0);
  Bytes last = page_of(7, 4, ogg::kLastPageOfStream, 2880, {repeated(30, 0xA7)});
  Bytes stream = bytes_of({first_page(), page_of(7, 1, 0, 0, {opus_comment_packet({})}), audio, bytes_of("junk"),
                         bad_checksum, last, bytes_of("OggS")});
  GenericTag tag(TagFormat::vorbis_comments);
  // The title stretches the comments from one page to two, which forces the later pages to be
  // renumbered; with a short title they would be copied without a change.
  tag.push(TagItem::of_text(ItemKey::track_title, std::string(70000, 'x')));
  auto saved = ogg::save_tag(tag, stream, ContainerKind::opus);
  ASSERT_TRUE(saved.ok());
  // The good pages are numbered one higher; junk and the damaged page stay as they were.
  Bytes expected_tail = bytes_of({page_of(7, 3, 0, 960, {repeated(30, 0xA5)}), bytes_of("junk"), bad_checksum,
                                page_of(7, 5, ogg::kLastPageOfStream, 2880, {repeated(30, 0xA7)}), bytes_of("OggS")});
  // Makes sure the backward comparison below cannot run past the start of the saved file.
  ASSERT_GT(saved->size(), expected_tail.size());
  EXPECT_TRUE(std::equal(expected_tail.rbegin(), expected_tail.rend(), saved->rbegin()));
}

TEST(OggPaging, PacketsAreLacedOverFullPages) {
  const Bytes long_packet = repeated(255 * 300, 1);  // a multiple of 255: it ends with a zero lacing value
  const Bytes next_packet = repeated(10, 2);
  // Serial 7, numbering from 5, not the start of the stream but its end, and granule 1234 for the
  // last page.
  ogg::PagingPlan plan{7, 5, false, true, 1234};
  // The flag beside a packet says whether it has to begin a page. The second packet may share one,
  // so it follows the end of the long packet on the second page.
  std::vector<Bytes> pages = ogg::paginate({{long_packet, true}, {next_packet, false}}, plan);
  ASSERT_EQ(pages.size(), 2u);
  Bytes all = bytes_of(pages);
  std::vector<Page> parsed = pages_of(all);
  // The first page is full at 255 values of 255, which is 65,025 of the 76,500 bytes. The other
  // 11,475 are 45 more values, then the 0 that ends the packet, then 10 for the short packet.
  EXPECT_EQ(parsed[0].header.lacing, repeated(255, 255));
  EXPECT_EQ(parsed[0].header.flags, 0);
  // No packet ends on this page, which the granule has to say with its special value.
  EXPECT_EQ(parsed[0].header.granule, ogg::kNoPacketEnds);
  EXPECT_EQ(parsed[0].header.sequence, 5u);
  EXPECT_EQ(parsed[1].header.lacing, bytes_of({repeated(45, 255), {0, 10}}));
  EXPECT_EQ(parsed[1].header.flags, ogg::kContinuedPacket | ogg::kLastPageOfStream);
  EXPECT_EQ(parsed[1].header.granule, 1234u);
  for (const Page& p : parsed) EXPECT_TRUE(ogg::has_valid_checksum(p.bytes));

  // A packet that starts a page does not share the one before.
  std::vector<Bytes> apart = ogg::paginate({{next_packet, true}, {next_packet, true}}, plan);
  ASSERT_EQ(apart.size(), 2u);
  // A packet does end on this page, so it has a real granule; the plan's 1234 goes to the last
  // page and this one gets 0.
  EXPECT_EQ(pages_of(apart[0])[0].header.granule, 0u);
}

TEST(OggRead, APacketLongerThanTheRoomFirstGivenItIsAssembledWhole) {
  // Longer than the room a packet that goes on over pages gets at first, so it grows twice.
  Bytes identification = repeated(19, 3);
  Bytes comments((5u << 20) / 2 + 77);
  // The low byte runs through a pattern that repeats after 256 bytes, and the shifted part changes
  // it every 65,536. A block that was lost, doubled or copied to the wrong place while the room
  // grew would therefore show.
  for (size_t i = 0; i < comments.size(); ++i) comments[i] = static_cast<uint8_t>(i * 31 + (i >> 16));
  const Bytes after = repeated(300, 4);
  ogg::PagingPlan plan{9, 0, true, false, 0};
  // The packet after the comments does not begin a page of its own, so the comments end in the
  // middle of a page and the assembled packet must stop exactly there.
  Bytes stream = bytes_of(ogg::paginate({{identification, true}, {comments, true}, {after, false}}, plan));
  std::vector<Bytes> packets = header_packets(stream);
  // The scan may also return the packet that shares the last page, so the count has just a lower
  // bound.
  ASSERT_GE(packets.size(), 2u);
  EXPECT_EQ(packets[0], identification);
  // A plain boolean check with the two sizes, because gtest would otherwise try to print
  // megabytes.
  EXPECT_TRUE(packets[1] == comments) << packets[1].size() << " bytes, " << comments.size() << " expected";
}

TEST(OggPage, ChecksumsOfTheEncodersPagesVerify) {
  // These pages were written by other encoders. Pages built here and then checked here could agree
  // on a wrong checksum, so this is what ties the calculation to real files.
  for (const char* name : {"vorbis_oggenc.ogg", "opus_opusenc.opus", "speex_speexenc.spx"}) {
    for (const Page& page : pages_of(test::read_file(test::fixture(name)))) {
      EXPECT_TRUE(ogg::has_valid_checksum(page.bytes)) << name << " page " << page.header.sequence;
    }
  }
}

TEST(OggRead, OnlyTheHeaderPagesAreRead) {
  Bytes stream = bytes_of({first_page(), page_of(7, 1, 0, 0, {opus_comment_packet({"TITLE=T"})})});
  // Taken before the audio is added, so it covers exactly the identification page and the comment
  // page.
  size_t header_bytes = stream.size();
  // Adds more than 4,000,000 bytes of audio behind a few dozen bytes of headers, so reading even
  // one audio page would break the limit checked below.
  for (uint32_t i = 0; i < 2000; ++i) {
    Bytes audio = page_of(7, 2 + i, 0, 960 * (i + 1), {repeated(2000, 0xA5)});
    stream.insert(stream.end(), audio.begin(), audio.end());
  }
  SpanSource memory(stream);
  // Wraps the source in memory and counts the bytes that reading asks for.
  test::CountingSource source(memory);
  auto tags = test::read_tags(source, ContainerKind::opus);
  ASSERT_TRUE(tags.ok());
  // The header pages, and once more the headers of the first two pages and the start of the first
  // packet, where the look for the codec's stream ends.
  EXPECT_LE(source.bytes_read(), header_bytes + 2 * (ogg::kPageHeaderSize + 1) + std::string_view("OpusHead").size());
}

TEST(OggSave, ThroughSaveTagAndReadTagSet) {
  Bytes stream = test::read_file(test::fixture("speex_speexenc.spx"));
  GenericTag tag(TagFormat::vorbis_comments);
  tag.push(TagItem::of_text(ItemKey::album_title, "Album"));
  // Goes through the general entry point, which works out the container from the stream, where
  // most tests above name the kind themselves.
  auto saved = save_tag(tag, stream);
  ASSERT_TRUE(saved.ok());
  SpanSource source(*saved);
  auto set = read_tag_set(source, ContainerKind::speex);
  ASSERT_TRUE(set.ok());
  ASSERT_EQ(set->tags.size(), 1u);
  EXPECT_EQ(set->tags[0], tag);
}

}  // namespace
}  // namespace sonitag
