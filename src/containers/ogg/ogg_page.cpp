/*
 * Reads, checks and builds single Ogg pages. Reading turns the bytes at an offset into a
 * PageHeader only after the segment table and the body are known to fit in the source, so its
 * end() can be used to step to the next page. Building and renumbering both write the checksum
 * last, because it covers every other byte of the page. All checksum work goes through one CRC
 * routine, whose tables are computed at compile time.
 */
#include "containers/ogg/ogg_page.h"

#include <algorithm>
#include <array>

namespace sonitag::ogg {

namespace {

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    // The byte enters at the top, as this CRC takes the most significant bit first. For i = 1 the
    // bit reaches the top after seven shifts and the eighth drops it, so table[1] is 0x04C11DB7.
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so eight bytes
// cost eight lookups at once instead of eight dependent steps. A save renumbers every page after
// grown header pages, and checks and computes the checksum of each.
constexpr std::array<std::array<uint32_t, 256>, 8> make_sliced_tables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  tables[0] = kCrcTable;
  for (size_t k = 1; k < 8; ++k) {
    for (size_t i = 0; i < 256; ++i) {
      uint32_t previous = tables[k - 1][i];
      // This is crc_step with a zero byte, which moves the entry of table k - 1 one byte further
      // from the end.
      tables[k][i] = (previous << 8) ^ kCrcTable[previous >> 24];
    }
  }
  return tables;
}
constexpr std::array<std::array<uint32_t, 256>, 8> kSliced = make_sliced_tables();

uint32_t crc_step(uint32_t crc, uint8_t byte) { return (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF]; }

uint32_t be32_at(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t crc_of(uint32_t crc, ByteView bytes) {
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    // The old CRC is folded into the first four bytes only, since its 32 bits are used up by then.
    // The first byte has seven bytes after it and so takes table 7; the eighth takes table 0.
    uint32_t x = crc ^ be32_at(p);
    uint32_t y = be32_at(p + 4);
    crc = kSliced[7][x >> 24] ^ kSliced[6][(x >> 16) & 0xFF] ^ kSliced[5][(x >> 8) & 0xFF] ^ kSliced[4][x & 0xFF] ^
          kSliced[3][y >> 24] ^ kSliced[2][(y >> 16) & 0xFF] ^ kSliced[1][(y >> 8) & 0xFF] ^ kSliced[0][y & 0xFF];
  }
  for (; n > 0; ++p, --n) crc = crc_step(crc, *p);
  return crc;
}

void put_u32_le_at(std::span<uint8_t> bytes, size_t offset, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

LibError page_error(std::string message) { return LibError::with_message(LibErrorKind::ogg_page_failure, std::move(message)); }
LibError too_little_data() { return page_error("Too little data is available for the expected read"); }

}  // namespace

Result<PageHeader> read_page_header(ByteSource& source, uint64_t offset) {
  // The offset is compared first, so that the unsigned subtraction cannot wrap.
  if (offset > source.size() || source.size() - offset < kPageHeaderSize) return fail(too_little_data());
  // Lent, not copied: a walk over the header pages of a long comment reads a hundred of these.
  SONITAG_ASSIGN(Lent fixed, source.lend(offset, kPageHeaderSize));
  // The reads below are dereferenced unchecked: they take 4+1+1+8+4+4+4+1 = 27 bytes, exactly the
  // kPageHeaderSize lent.
  ByteReader in(fixed.bytes());
  if (!starts_with(*in.take(4), "OggS")) return fail(page_error("Page is missing a magic signature"));
  if (*in.read_u8() != 0) return fail(page_error("Invalid stream structure version (Should always be 0)"));
  PageHeader page;
  page.offset = offset;
  page.flags = *in.read_u8();
  page.granule = *in.read_u64_le();
  page.serial = *in.read_u32_le();
  page.sequence = *in.read_u32_le();
  in.skip(4);  // checksum
  uint8_t segments = *in.read_u8();
  if (segments < 1) return fail(page_error("Page has a segment count < 1"));
  if (source.size() - offset - kPageHeaderSize < segments) return fail(too_little_data());
  SONITAG_ASSIGN(page.lacing, source.read_exact(offset + kPageHeaderSize, segments));
  // Laces of 255, 255 and 10 make a body of 520 bytes; 255 full laces give the largest, 65025.
  for (uint8_t lace : page.lacing) page.body_size += lace;
  if (page.body_size > source.size() - page.body_offset()) return fail(too_little_data());
  return page;
}

uint32_t page_checksum(ByteView page) {
  // The checksum field counts as four zero bytes.
  size_t head = std::min(page.size(), kChecksumAt);
  uint32_t crc = crc_of(0, page.first(head));
  // On a page cut short inside the field, only the zeros for bytes it has are counted.
  for (size_t i = head; i < std::min(page.size(), kChecksumAt + 4); ++i) crc = crc_step(crc, 0);
  if (page.size() > kChecksumAt + 4) crc = crc_of(crc, page.subspan(kChecksumAt + 4));
  return crc;
}

bool has_valid_checksum(ByteView page) {
  if (page.size() < kPageHeaderSize) return false;
  ByteReader stored(page.subspan(kChecksumAt, 4));
  return *stored.read_u32_le() == page_checksum(page);
}

Bytes build_page(const PageHeader& header, ByteView body) {
  Bytes page = {'O', 'g', 'g', 'S', 0};
  page.reserve(kPageHeaderSize + header.lacing.size() + body.size());
  ByteWriter out(page);
  out.put_u8(header.flags);
  out.put_u32_le(static_cast<uint32_t>(header.granule));
  out.put_u32_le(static_cast<uint32_t>(header.granule >> 32));
  out.put_u32_le(header.serial);
  out.put_u32_le(header.sequence);
  // Holds the checksum's place until the whole page is written.
  out.put_u32_le(0);
  // The count has one byte, so the caller must pass at most 255 laces.
  out.put_u8(static_cast<uint8_t>(header.lacing.size()));
  out.put_bytes(header.lacing);
  out.put_bytes(body);
  put_u32_le_at(page, kChecksumAt, page_checksum(page));
  return page;
}

void renumber_page(std::span<uint8_t> page, uint32_t sequence) {
  // The sequence number goes in before the checksum that covers it.
  put_u32_le_at(page, kSequenceAt, sequence);
  put_u32_le_at(page, kChecksumAt, page_checksum(page));
}

}  // namespace sonitag::ogg
