// Damaged tags: whatever the bytes, reading ends with a tag or an error, and a tag that was read
// can be written, read again and written to the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "id3v2_test_util.h"

namespace sonitag::id3v2::testing {
namespace {

// Damages sample tags at random and checks that whatever still parses has a stable written form.
// seeds supplies five tags over versions 2.2 to 2.4, and mutated edits a copy of one with a
// generator shared by all rounds, so the inputs depend on the order of the calls. A refused input
// ends its round; a parsed one is built, parsed and built again. The two builds are compared with
// each other and not with the input, which the first build may lay out differently.
std::vector<Bytes> seeds() {
  // Format flag 0x09 means zlib data behind a data length: synchsafe(6) counts the encoding byte
  // and the five letters of "Album".
  Bytes v24 = bytes_of({
      frame_v24("TIT2", text_body(3, "Title\0Second"s)),
      frame_v24("TPE1", bytes_of({{1}, {0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}})),
      frame_v24("TRCK", text_body(0, " 3 / 12 ")),
      frame_v24("TPOS", text_body(0, "1/")),
      frame_v24("TCON", text_body(0, "(17)Rock\0" "13"s)),
      frame_v24("COMM", bytes_of({{3}, bytes("engdesc\0text"s)})),
      frame_v24("TXXX", bytes_of({{3}, bytes("ARTISTS\0A, B"s)})),
      frame_v24("TXXX", bytes_of({{2}, {0, 'd', 0, 0, 0, 'v'}})),
      frame_v24("WOAR", bytes("http://a.example/")),
      frame_v24("PRIV", bytes_of({bytes("own\0"s), {0xFF, 0xE0, 0xFF}})),
      frame_v24("TALB", bytes_of({synchsafe(6), zlib(text_body(3, "Album"))}), 0x09),
      frame_v24("TPE2", bytes_of({{0xFF, 0x00, 0xE0}, text_body(0, "x")}), 0x02),
      frame_v24("APIC", bytes_of({{0}, bytes("image/png\0\x03" "d\0"s), {0x89, 'P', 'N', 'G'}})),
  });
  Bytes v23 = bytes_of({
      frame_v23("TIT2", text_body(1, "\xFF\xFET\0\0\0"s)),
      frame_v23("TYER", text_body(0, "2001")),
      frame_v23("TDAT", text_body(0, "0305")),
      frame_v23("TALB", bytes_of({be(4, 4), zlib(text_body(0, "Alb"))}), 0x80),
      frame_v23("APIC", bytes_of({{1}, bytes("image/jpeg\0\x03"s), {0xFF, 0xFE, 'c', 0, 0, 0}, {0xFF, 0xD8}})),
  });
  Bytes v22 = bytes_of({
      frame_v22("TT2", text_body(0, "Title")),
      frame_v22("COM", bytes_of({{0}, bytes("eng\0c"s)})),
      frame_v22("PIC", bytes_of({{0}, bytes("JPG\x03\0"s), {0xFF, 0xD8}})),
  });
  // Flag 0x40 announces an extended header, which the fourth tag supplies as six bytes (size 6,
  // one flag byte, no flags set); 0x80 announces unsynchronisation of the whole tag.
  return {tag_bytes(4, v24, 0, 20), tag_bytes(3, v23, 0x40, 0), tag_bytes(2, v22, 0, 8),
          tag_bytes(4, bytes_of({{0, 0, 0, 6, 1, 0}, v24}), 0x40), tag_bytes(3, v23, 0x80)};
}

Bytes mutated(Bytes bytes, std::mt19937& random) {
  size_t edits = 1 + random() % 4;
  // A truncation at position 0 leaves nothing, and the next remainder by bytes.size() would divide
  // by zero, so an empty buffer ends the edits early.
  for (size_t e = 0; e < edits && !bytes.empty(); ++e) {
    size_t at = random() % bytes.size();
    switch (random() % 6) {
      case 0: bytes[at] = static_cast<uint8_t>(random()); break;
      case 1: bytes[at] = 0x00; break;
      case 2: bytes[at] = 0xFF; break;
      case 3: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
      case 4: bytes.resize(at); break;
      case 5: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random())); break;
    }
  }
  return bytes;
}

TEST(Id3v2Mutation, ReadTagsWriteBackStably) {
  std::mt19937 random(20240601);
  size_t read = 0;
  for (const Bytes& seed : seeds()) {
    for (int round = 0; round < 1500; ++round) {
      Bytes input = mutated(seed, random);
      Result<GenericTag> first = parse_tag(input);
      if (!first.ok()) continue;
      ++read;
      Result<Bytes> written = build_tag(*first);
      ASSERT_TRUE(written.ok()) << written.error().text();
      Result<GenericTag> again = parse_tag(*written);
      // A tag can be built to no bytes at all. Reading those may fail, and `again` must not be
      // dereferenced then, hence the skip that follows.
      ASSERT_TRUE(again.ok() || written->empty()) << again.error().text();
      if (written->empty()) continue;
      Result<Bytes> rewritten = build_tag(*again);
      ASSERT_TRUE(rewritten.ok());
      ASSERT_EQ(*rewritten, *written) << "round " << round;
    }
  }
  // The mutations leave most tags readable, so the property was put to the test.
  EXPECT_GT(read, 2000u);
}

}  // namespace
}  // namespace sonitag::id3v2::testing
