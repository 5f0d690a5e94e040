/*
 * Walks the pages of an Ogg file from its start and reassembles the first packets of the stream
 * that the first page belongs to. Each packet is kept with the indexes of its first and last page
 * in the page list, which also holds the pages of other streams.
 */
#include "containers/vorbis/ogg_headers.h"

namespace sonitag::ogg {

namespace {

LibError missing_packet(size_t packets_found) {
  return LibError::decode(std::nullopt,
                          packets_found == 0 ? "OGG: Expected identification packet" : "OGG: Expected comment packet");
}

// Past the comment packet, the other mode goes on until a page ends with no packet open, so later
// headers sharing its pages are complete.
bool scan_done(const HeaderScan& scan, bool in_packet, ScanUntil until) {
  if (scan.packets.size() < 2) return false;
  return until == ScanUntil::comment_packet || !in_packet;
}

}  // namespace

Result<HeaderScan> scan_headers(ByteSource& source, ScanUntil until) {
  HeaderScan scan;
  Bytes partial;
  bool in_packet = false;
  size_t partial_first_page = 0;
  uint32_t next_sequence = 0;
  uint64_t offset = 0;
  while (true) {
    if (offset >= source.size()) return fail(missing_packet(scan.packets.size()));
    SONITAG_ASSIGN(PageHeader page, read_page_header(source, offset));
    // Advancing before the serial test lets the loop step over pages of other streams.
    offset = page.end();
    size_t index = scan.pages.size();
    scan.pages.push_back(page);
    if (index == 0) {
      scan.serial = page.serial;
    } else if (page.serial != scan.serial) {
      continue;
    }
    // A page that continues a packet must follow the page that began it, and only such a page
    // may continue one.
    bool continues = (page.flags & kContinuedPacket) != 0;
    if (continues != in_packet || (in_packet && page.sequence != next_sequence)) {
      return fail(missing_packet(scan.packets.size()));
    }
    next_sequence = static_cast<uint32_t>(uint64_t{page.sequence} + 1);  // the numbers wrap at 2^32

    SONITAG_ASSIGN(Bytes body, source.read_exact(page.body_offset(), static_cast<size_t>(page.body_size)));
    size_t at = 0;
    for (uint8_t lace : page.lacing) {
      if (!in_packet) {
        in_packet = true;
        partial_first_page = index;
      }
      partial.insert(partial.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                     body.begin() + static_cast<std::ptrdiff_t>(at + lace));
      at += lace;
      // Only a lace below the full segment ends a packet: with segments of 255, 300 bytes are
      // laced 255, 45, and 510 bytes need a closing 0.
      if (lace < kFullSegment) {
        scan.packets.push_back({std::move(partial), partial_first_page, index});
        partial.clear();
        in_packet = false;
      }
    }
    // This comes before the last-page test because the stream's last page may itself complete the
    // headers.
    if (scan_done(scan, in_packet, until)) return scan;
    if (page.flags & kLastPageOfStream) return fail(missing_packet(scan.packets.size()));
  }
}

}  // namespace sonitag::ogg
