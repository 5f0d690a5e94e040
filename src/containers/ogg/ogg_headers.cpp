#include "containers/ogg/ogg_headers.h"

#include <memory>

#include "containers/byte_pool.h"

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

// The pieces of a packet that spans pages, kept until its last piece is there: the packet is then
// assembled once, at its size, where appending page after page to one buffer would copy a long
// comment packet (a cover in base64 spread over a hundred pages) again each time it grew.
class PacketPieces {
 public:
  void add(std::shared_ptr<const Bytes> body, ByteView piece) {
    if (bodies_.empty() || bodies_.back() != body) bodies_.push_back(std::move(body));
    pieces_.push_back(piece);
    size_ += piece.size();
  }
  TransientBytes take() {
    TransientBytes packet(size_);
    for (ByteView piece : pieces_) packet.append(piece);
    pieces_.clear();
    bodies_.clear();
    size_ = 0;
    return packet;
  }

 private:
  std::vector<std::shared_ptr<const Bytes>> bodies_;  // the page bodies the pieces point into
  std::vector<ByteView> pieces_;
  size_t size_ = 0;
};

}  // namespace

Result<HeaderScan> scan_headers(ByteSource& source, ScanUntil until) {
  HeaderScan scan;
  PacketPieces partial;
  bool in_packet = false;
  size_t partial_first_page = 0;
  uint32_t next_sequence = 0;
  uint64_t offset = 0;
  while (true) {
    if (offset >= source.size()) return fail(missing_packet(scan.packets.size()));
    SONITAG_ASSIGN(PageHeader page, read_page_header(source, offset));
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

    SONITAG_ASSIGN(Bytes body_bytes, source.read_exact(page.body_offset(), static_cast<size_t>(page.body_size)));
    auto body = std::make_shared<const Bytes>(std::move(body_bytes));
    size_t at = 0;
    for (uint8_t lace : page.lacing) {
      if (!in_packet) {
        in_packet = true;
        partial_first_page = index;
      }
      partial.add(body, ByteView(*body).subspan(at, lace));
      at += lace;
      if (lace < kFullSegment) {
        scan.packets.push_back({partial.take(), partial_first_page, index});
        in_packet = false;
      }
    }
    if (scan_done(scan, in_packet, until)) return scan;
    if (page.flags & kLastPageOfStream) return fail(missing_packet(scan.packets.size()));
  }
}

}  // namespace sonitag::ogg
