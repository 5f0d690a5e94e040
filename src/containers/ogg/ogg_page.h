// Ogg pages: "OggS", version 0, flags, granule position, stream serial number, page sequence
// number, CRC-32 and the segment table, then the segments.
#pragma once

#include <cstdint>
#include <span>

#include "containers/byte_source.h"

namespace sonitag::ogg {

inline constexpr uint8_t kContinuedPacket = 0x01;
inline constexpr uint8_t kFirstPageOfStream = 0x02;
inline constexpr uint8_t kLastPageOfStream = 0x04;
inline constexpr size_t kPageHeaderSize = 27;
// Where the sequence number and, right after it, the checksum sit in a page header.
inline constexpr size_t kSequenceAt = 18;
inline constexpr size_t kChecksumAt = 22;
inline constexpr size_t kMaxSegments = 255;
inline constexpr uint8_t kFullSegment = 255;  // a lacing value that does not end a packet
// The granule position of a page on which no packet ends.
inline constexpr uint64_t kNoPacketEnds = UINT64_MAX;

struct PageHeader {
  uint64_t offset = 0;
  uint8_t flags = 0;
  uint64_t granule = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  Bytes lacing;
  uint64_t body_size = 0;

  uint64_t body_offset() const { return offset + kPageHeaderSize + lacing.size(); }
  uint64_t end() const { return body_offset() + body_size; }
};

// The header and segment table of the page at `offset`. Fails with the Ogg page errors when the
// signature, the version or the segment count is wrong, or when the page runs past the source.
Result<PageHeader> read_page_header(ByteSource& source, uint64_t offset);

// The page checksum: CRC-32 with polynomial 0x04C11DB7, computed with the checksum field zero.
uint32_t page_checksum(ByteView page);
bool has_valid_checksum(ByteView page);

// A whole page, checksum included.
Bytes build_page(const PageHeader& header, ByteView body);

// Gives a page a new sequence number and its checksum again.
void renumber_page(std::span<uint8_t> page, uint32_t sequence);

}  // namespace sonitag::ogg
