/*
 * Recognises an ID3v2 header and turns its ten bytes into a TagHeader, reading the version and
 * flags in sequence and the size through declared_size. Nothing is stored unless each check
 * passes, so a returned header has a supported version and a size below 2^28.
 * parse_readable_header adds one refusal on top of parse_header.
 */
#include "containers/id3v2/tag_header.h"

#include <string>

namespace sonitag::id3v2 {

uint64_t TagHeader::total_size() const {
  return kHeaderSize + uint64_t{body_size} + (has_footer() ? kFooterSize : 0);
}

bool has_magic(ByteView bytes) { return starts_with(bytes, "ID3"); }

DeclaredSize declared_size(ByteView header) {
  constexpr size_t kSizeAt = 6;
  DeclaredSize declared;
  for (uint8_t byte : header.subspan(kSizeAt, 4)) {
    // Seven bits per byte: size bytes 00 00 02 01 give 2 * 128 + 1 = 257.
    declared.body_size = (declared.body_size << 7) | (byte & 0x7F);
    declared.synchsafe = declared.synchsafe && (byte & 0x80) == 0;
  }
  return declared;
}

Result<TagHeader> parse_header(ByteView bytes) {
  ByteReader reader(bytes);
  if (!has_magic(bytes) || !reader.skip(3)) return fail(LibError::of(LibErrorKind::not_a_tag));
  TagHeader header;
  auto major = reader.read_u8();
  auto revision = reader.read_u8();
  auto flags = reader.read_u8();
  if (!major || !revision || !flags) return fail(LibError::of(LibErrorKind::not_a_tag));
  if (*major < 2 || *major > 4) {
    return fail(LibError::id3v2("Found an invalid version (v" + std::to_string(*major) + "." +
                                std::to_string(*revision) + "), expected any major revision in: (2, 3, 4)"));
  }
  // Must precede declared_size, which takes bytes 6 to 9 without checking the length; the reads
  // above prove only six bytes.
  if (bytes.size() < kHeaderSize) return fail(LibError::of(LibErrorKind::not_a_tag));
  DeclaredSize size = declared_size(bytes);
  if (!size.synchsafe) return fail(LibError::of(LibErrorKind::not_a_tag));
  header.major = *major;
  header.revision = *revision;
  header.flags = *flags;
  header.body_size = size.body_size;
  return header;
}

Result<TagHeader> parse_readable_header(ByteView bytes) {
  SONITAG_ASSIGN(TagHeader header, parse_header(bytes));
  if (header.compressed_v22()) return fail(LibError::id3v2("Encountered a compressed ID3v2.2 tag"));
  return header;
}

}  // namespace sonitag::id3v2
