/*
 * Checks that the kind of an audio file is found from its bytes, with no file name involved. Each
 * table row pairs a byte string with the expected kind; kind_of wraps the bytes in a SpanSource,
 * runs identify and hands back its answer, where an empty optional means that nothing was
 * recognised. Small builders supply ID3v2 headers and Ogg pages, so that rows can put a signature
 * behind a tag or in a later stream. A last test reads the source again after identify.
 */
#include <gtest/gtest.h>

#include "containers/identify.h"
#include "containers/ogg/ogg_page.h"
#include "test_support.h"

namespace sonitag {
namespace {

using test::bytes_of;
using test::repeated;

// A read error and an unknown format are different results: the first fails the test here, the
// second returns an empty optional. EXPECT is used because ASSERT can't stand in a function that
// returns a value.
std::optional<ContainerKind> kind_of(const Bytes& bytes) {
  SpanSource source(bytes);
  auto kind = identify(source);
  EXPECT_TRUE(kind.ok());
  return kind.ok() ? *kind : std::nullopt;
}

// An ID3v2 header that declares `size` bytes of tag body.
Bytes id3_header(uint32_t size) {
  // The size is split into four groups of seven bits, highest first: 20 becomes 0, 0, 0, 0x14 and
  // 1 << 20 becomes 0, 0x40, 0, 0.
  return bytes_of("ID3", {4, 0, 0, int((size >> 21) & 0x7F), int((size >> 14) & 0x7F), int((size >> 7) & 0x7F),
                          int(size & 0x7F)});
}

// Four magic bytes and 24 zeros put the codec name at offset 28, where the packet of a page with
// one lacing value starts. The other header fields stay zero.
Bytes ogg_page(std::string_view codec_at_28) {
  Bytes page = bytes_of("OggS", repeated(24, 0), codec_at_28);
  // Short pages are filled up to 40 bytes; the max keeps a longer one from being cut.
  page.resize(std::max<size_t>(page.size(), 40), 0);
  return page;
}

// A page of `serial` with `flags` that holds one packet.
Bytes ogg_page_of(uint32_t serial, uint8_t flags, std::string_view packet) {
  ogg::PageHeader header;
  header.flags = flags;
  header.serial = serial;
  // A single lacing value ends the packet only if it is below 255, so packets given to this helper
  // must stay shorter than that.
  header.lacing = {static_cast<uint8_t>(packet.size())};
  return ogg::build_page(header, bytes_of(packet));
}
// The 30 zeros make the packet longer than its bare codec name: "OpusHead" gives 38 bytes. The
// flag marks the page as the start of its stream, and different serials make the streams distinct.
Bytes first_page_of(uint32_t serial, std::string_view packet) {
  return ogg_page_of(serial, ogg::kFirstPageOfStream, std::string(packet) + std::string(30, '\0'));
}

// An empty expected value means that identify succeeds and recognises nothing; it doesn't stand
// for an error.
struct Case {
  const char* name;
  Bytes bytes;
  std::optional<ContainerKind> expected;
};

class IdentifyTable : public ::testing::TestWithParam<Case> {};

TEST_P(IdentifyTable, RecognisesByContentAlone) { EXPECT_EQ(kind_of(GetParam().bytes), GetParam().expected); }

// Ten header bytes and 20 body bytes, so whatever a row appends begins at offset 30. The junk rows
// measure the search from there: 1022 zeros and the two sync bytes fill 1024 bytes and are found,
// with 1023 zeros the second sync byte lies outside.
const Bytes kTag = bytes_of(id3_header(20), repeated(20, 0));
const Bytes kAsfHeader = bytes_of({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
// Differs from the header GUID in its first byte alone, so a comparison that skips that byte would
// wrongly accept it.
const Bytes kAsfData = bytes_of({0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});

// MPEG audio and ADTS share the leading sync bits, and the two layer bits part them: they are 01
// in 0xFB and 0xE3 but 00 in 0xF1. 0xD0 lacks the third sync bit and is neither. In the row with
// high bits set, 0x94 counts as 0x14, so the body is again 20 bytes long. The Ogg FLAC literal is
// split because "F" is a hex digit and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Signatures, IdentifyTable,
    ::testing::Values(
        Case{"empty", {}, std::nullopt},
        Case{"mpeg_two_bytes", bytes_of({0xFF, 0xFB}), ContainerKind::mpeg},
        Case{"mp_alone", bytes_of("MP"), std::nullopt},
        Case{"adts", bytes_of({0xFF, 0xF1, 0x50, 0x80}), ContainerKind::aac},
        Case{"mpeg25", bytes_of({0xFF, 0xE3, 0, 0}), ContainerKind::mpeg},
        Case{"ff_low_second_byte", bytes_of({0xFF, 0xD0, 0, 0}), std::nullopt},
        Case{"aiff", bytes_of("FORM", {0, 0, 0, 4}, "AIFF"), ContainerKind::aiff},
        Case{"aifc", bytes_of("FORM", {0, 0, 0, 4}, "AIFC"), ContainerKind::aiff},
        Case{"form_other", bytes_of("FORM", {0, 0, 0, 4}, "8SVX"), std::nullopt},
        Case{"form_short", bytes_of("FORM", {0, 0, 0, 4}, "AIF"), std::nullopt},
        Case{"ape", bytes_of("MAC ", {0x96, 0x0F}), ContainerKind::ape},
        Case{"wav", bytes_of("RIFF", {0, 0, 0, 4}, "WAVE"), ContainerKind::wav},
        Case{"avi", bytes_of("RIFF", {0, 0, 0, 4}, "AVI "), std::nullopt},
        Case{"flac", bytes_of("fLaC"), ContainerKind::flac},
        Case{"wavpack", bytes_of("wvpk"), ContainerKind::wavpack},
        Case{"true_audio", bytes_of("TTA1"), ContainerKind::true_audio},
        Case{"tta_other_version", bytes_of("TTA2", repeated(18, 0)), std::nullopt},
        // The Header Object's GUID, and its size, count and reserved bytes.
        Case{"asf", bytes_of(kAsfHeader, repeated(14, 0)), ContainerKind::asf},
        Case{"asf_guid_alone", bytes_of(kAsfHeader), std::nullopt},
        Case{"asf_data_object_first", bytes_of(kAsfData, repeated(14, 0)), std::nullopt},
        Case{"mp4", bytes_of({0, 0, 0, 0x18}, "ftypM4A "), ContainerKind::mp4},
        Case{"musepack_sv8", bytes_of("MPCK"), ContainerKind::musepack},
        Case{"musepack_sv7", bytes_of("MP+", {0x07}), ContainerKind::musepack},
        // The general tests run in a fixed order: "ftyp" first.
        Case{"ftyp_before_mpck", bytes_of("MPCKftyp"), ContainerKind::mp4},
        Case{"vorbis", ogg_page("\x01vorbis"), ContainerKind::vorbis},
        Case{"opus", ogg_page("OpusHead"), ContainerKind::opus},
        Case{"speex", ogg_page("Speex   "), ContainerKind::speex},
        Case{"ogg_flac", ogg_page("\x7F" "FLAC"), std::nullopt},
        Case{"ogg_too_short", bytes_of("OggS", repeated(24, 0), "Opus"), std::nullopt},
        Case{"ogg_audio_beside_video", bytes_of(first_page_of(1, "\x80theora"), first_page_of(2, "\x01vorbis")), ContainerKind::vorbis},
        Case{"ogg_first_audio_stream_decides", bytes_of(first_page_of(1, "fishead"), first_page_of(2, "Speex   "),
                                                        first_page_of(3, "OpusHead")), ContainerKind::speex},
        Case{"ogg_video_alone", bytes_of(first_page_of(1, "\x80theora"), first_page_of(2, "\x80theora")), std::nullopt},
        // Only the pages that begin streams, which come before every other page, are looked at.
        Case{"ogg_audio_after_a_page_of_data", bytes_of(first_page_of(1, "\x80theora"), ogg_page_of(1, 0, "data"),
                                                        first_page_of(2, "OpusHead")), std::nullopt},
        Case{"png", bytes_of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), std::nullopt},
        Case{"text", bytes_of("hello world"), std::nullopt},
        Case{"id3_then_flac", bytes_of(kTag, "fLaC"), ContainerKind::flac},
        Case{"id3_then_ape", bytes_of(kTag, "MAC "), ContainerKind::ape},
        Case{"id3_then_mpck", bytes_of(kTag, "MPCK"), ContainerKind::musepack},
        Case{"id3_then_tta", bytes_of(kTag, "TTA1"), ContainerKind::true_audio},
        Case{"id3_then_riff", bytes_of(kTag, "RIFF", {0, 0, 0, 4}, "WAVE"), std::nullopt},
        Case{"id3_then_mpeg", bytes_of(kTag, {0xFF, 0xFB, 0x90, 0}), ContainerKind::mpeg},
        Case{"id3_then_adts", bytes_of(kTag, {0xFF, 0xF1, 0x50, 0}), ContainerKind::aac},
        Case{"id3_alone", kTag, std::nullopt},
        Case{"id3_size_beyond_file", bytes_of(id3_header(1 << 20), {0xFF, 0xFB}), std::nullopt},
        Case{"id3_1022_junk_bytes", bytes_of(kTag, repeated(1022, 0), {0xFF, 0xFB}), ContainerKind::mpeg},
        Case{"id3_1023_junk_bytes", bytes_of(kTag, repeated(1023, 0), {0xFF, 0xFB}), std::nullopt},
        Case{"id3_1024_zero_bytes", bytes_of(kTag, repeated(1024, 0)), std::nullopt},
        Case{"id3_header_too_short", bytes_of("ID3", {4, 0, 0, 0, 0}), std::nullopt},
        // Only the low seven bits of each size byte count, and neither the version nor the flags do.
        Case{"id3_size_high_bits", bytes_of("ID3", {9, 0, 0xFF, 0, 0x80, 0x80, 0x94}, repeated(20, 0), "fLaC"),
             ContainerKind::flac}),
    [](const auto& info) { return std::string(info.param.name); });

// Identification reads through the source only; reading again afterwards sees the same bytes.
TEST(Identify, LeavesTheSourceAsItWas) {
  Bytes bytes = bytes_of(kTag, {0xFF, 0xFB, 0x90, 0});
  SpanSource source(bytes);
  // The tag makes identify look at offset 30 as well as at the start, so a source that kept a read
  // position would now stand somewhere else.
  ASSERT_TRUE(identify(source).ok());
  auto again = source.read_at(0, bytes.size());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, bytes);
}

}  // namespace
}  // namespace sonitag
