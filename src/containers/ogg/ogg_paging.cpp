/*
 * Lays packets out in two passes: the first cuts them into segments and fills pages, the second
 * turns each page into bytes. The flags and granule position wait for the second pass, because
 * they depend on which page turns out to be the last.
 */
#include "containers/ogg/ogg_paging.h"

#include <algorithm>

namespace sonitag::ogg {

namespace {

struct PageInProgress {
  Bytes lacing;
  Bytes body;
  bool continues_packet = false;
  bool packet_ends = false;
};

}  // namespace

std::vector<Bytes> paginate(const std::vector<PagedPacket>& packets, const PagingPlan& plan) {
  std::vector<PageInProgress> laid_out(1);
  for (const PagedPacket& packet : packets) {
    if (packet.starts_page && !laid_out.back().lacing.empty()) laid_out.emplace_back();
    size_t at = 0;
    while (true) {
      // A new page is opened only when another segment needs it. The page continues a packet only
      // if part of that packet is already placed (at > 0).
      if (laid_out.back().lacing.size() == kMaxSegments) {
        laid_out.emplace_back();
        laid_out.back().continues_packet = at > 0;
      }
      PageInProgress& page = laid_out.back();
      size_t segment = std::min<size_t>(kFullSegment, packet.data.size() - at);
      page.lacing.push_back(static_cast<uint8_t>(segment));
      page.body.insert(page.body.end(), packet.data.begin() + static_cast<std::ptrdiff_t>(at),
                       packet.data.begin() + static_cast<std::ptrdiff_t>(at + segment));
      at += segment;
      // A short segment ends the packet, so 510 bytes are laced as 255, 255, 0 and an empty packet
      // as a single 0.
      if (segment < kFullSegment) {
        page.packet_ends = true;
        break;
      }
    }
  }

  std::vector<Bytes> pages;
  for (size_t i = 0; i < laid_out.size(); ++i) {
    const PageInProgress& page = laid_out[i];
    bool is_first = i == 0, is_last = i + 1 == laid_out.size();
    PageHeader header;
    header.flags = static_cast<uint8_t>((page.continues_packet ? kContinuedPacket : 0) |
                                        (is_first && plan.first_of_stream ? kFirstPageOfStream : 0) |
                                        (is_last && plan.last_of_stream ? kLastPageOfStream : 0));
    header.granule = is_last ? plan.last_granule : page.packet_ends ? 0 : kNoPacketEnds;
    header.serial = plan.serial;
    header.sequence = plan.first_sequence + static_cast<uint32_t>(i);
    header.lacing = page.lacing;
    pages.push_back(build_page(header, page.body));
  }
  return pages;
}

}  // namespace sonitag::ogg
