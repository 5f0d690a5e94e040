// Laying packets of one logical stream out on new Ogg pages.
#pragma once

#include <vector>

#include "containers/ogg/ogg_page.h"

namespace sonitag::ogg {

struct PagedPacket {
  ByteView data;
  bool starts_page;  // begins a fresh page rather than following the previous packet on its page
};

struct PagingPlan {
  uint32_t serial;
  uint32_t first_sequence;
  bool first_of_stream;   // the first page is the stream's first page
  bool last_of_stream;    // the last page is the stream's last page
  uint64_t last_granule;  // the granule position of the last page
};

// The pages holding the packets, up to 255 segments each, numbered from the plan's first sequence
// number. A page on which a packet ends has granule position 0 (the last page the plan's), a page
// on which none ends the position that says so.
std::vector<Bytes> paginate(const std::vector<PagedPacket>& packets, const PagingPlan& plan);

}  // namespace sonitag::ogg
