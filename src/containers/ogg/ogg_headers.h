// The header packets at the start of an Ogg stream: the identification packet and the comment
// packet of one logical stream, assembled from its pages.
#pragma once

#include <string_view>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/ogg/ogg_page.h"

namespace sonitag::ogg {

struct HeaderPacket {
  TransientBytes data;
  size_t first_page;  // indexes into HeaderScan::pages
  size_t last_page;
};

struct HeaderScan {
  std::vector<PageHeader> pages;  // every page read, of any stream, in file order
  uint32_t serial = 0;            // the stream whose packets these are
  std::vector<HeaderPacket> packets;  // the complete packets of that stream, in order
};

enum class ScanUntil {
  comment_packet,     // stop on the page where the comment packet ends
  clean_page_end,     // go on to the first page after it that ends with a complete packet
};

// Reads pages from the start of the source, and only as far as `until` asks, of the first stream
// whose first packet begins with `identification` (ogg_streams.h), or of the file's first stream
// when none does. Pages of other streams are passed over unread. A packet interrupted by a missing
// page, or a stream that ends before its comment packet does, is refused.
Result<HeaderScan> scan_headers(ByteSource& source, ScanUntil until, std::string_view identification);

}  // namespace sonitag::ogg
