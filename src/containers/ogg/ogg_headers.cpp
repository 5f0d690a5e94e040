#include "containers/ogg/ogg_headers.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "containers/byte_pool.h"
#include "containers/ogg/ogg_streams.h"

namespace sonitag::ogg {

namespace {

LibError missing_packet(size_t packets_found) {
  return LibError::decode(std::nullopt,
                          packets_found == 0 ? "OGG: Expected identification packet" : "OGG: Expected comment packet");
}

bool scan_done(const HeaderScan& scan, bool in_packet, ScanUntil until) {
  if (scan.packets.size() < 2) return false;
  return until == ScanUntil::comment_packet || !in_packet;
}

// A packet built in place as its pieces come, page after page: a packet that ends on the page it
// begins on is made at its size; one that goes on gets room for what the source holds after its
// first piece (up to kLongPacket, beyond which it doubles: the room is taken from the pool's
// bounded memory), in pooled memory of which only what is written is ever touched. A long comment packet (a cover in base64 spread over a hundred
// pages) is then copied once, from its pages into the packet.
class PacketBuilder {
 public:
  static constexpr size_t kLongPacket = 1 << 20;

  // `after` bytes of the source follow the piece.
  void add(ByteView piece, bool ends, uint64_t after) {
    size_t need = packet_.size() + piece.size();
    if (need > packet_.capacity()) {
      size_t room = ends ? need : std::max<size_t>(need, static_cast<size_t>(std::min<uint64_t>(after, kLongPacket) + need));
      if (packet_.capacity() != 0) room = std::max(room, 2 * packet_.capacity());
      TransientBytes larger(room);
      larger.append(packet_.bytes());
      packet_ = std::move(larger);
    }
    packet_.append(piece);
  }
  TransientBytes take() { return std::exchange(packet_, TransientBytes()); }

 private:
  TransientBytes packet_;
};

}  // namespace

Result<HeaderScan> scan_headers(ByteSource& source, ScanUntil until, std::string_view identification) {
  HeaderScan scan;
  SONITAG_ASSIGN(std::optional<uint32_t> chosen, serial_of_stream(source, identification));
  if (chosen) scan.serial = *chosen;
  PacketBuilder partial;
  bool in_packet = false;
  size_t partial_first_page = 0;
  uint32_t next_sequence = 0;
  uint64_t offset = 0;
  while (true) {
    if (offset >= source.size()) return fail(missing_packet(scan.packets.size()));
    SONITAG_ASSIGN(PageHeader read, read_page_header(source, offset));
    offset = read.end();
    size_t index = scan.pages.size();
    const PageHeader& page = scan.pages.emplace_back(std::move(read));
    if (index == 0 && !chosen) {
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

    SONITAG_ASSIGN(Lent body_bytes, source.lend(page.body_offset(), static_cast<size_t>(page.body_size)));
    ByteView body = body_bytes.bytes();
    const uint64_t after_body = source.size() - page.end();
    // Laces of one packet on this page form one piece.
    size_t piece_at = 0;
    size_t at = 0;
    for (uint8_t lace : page.lacing) {
      if (!in_packet) {
        in_packet = true;
        partial_first_page = index;
        piece_at = at;
      }
      at += lace;
      if (lace < kFullSegment) {
        partial.add(body.subspan(piece_at, at - piece_at), true, after_body);
        scan.packets.push_back({partial.take(), partial_first_page, index});
        in_packet = false;
      }
    }
    if (in_packet) partial.add(body.subspan(piece_at, at - piece_at), false, after_body);
    if (scan_done(scan, in_packet, until)) return scan;
    if (page.flags & kLastPageOfStream) return fail(missing_packet(scan.packets.size()));
  }
}

}  // namespace sonitag::ogg
