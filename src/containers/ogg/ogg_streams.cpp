/*
 * Walks the pages at the front of an Ogg file and collects the serial number and first bytes of
 * each stream that begins there. The other two functions run this walk and reduce its result, to
 * the heads alone or to one serial number.
 */
#include "containers/ogg/ogg_streams.h"

#include <algorithm>

#include "containers/ogg/ogg_page.h"
#include "containers/property_support.h"

namespace sonitag::ogg {

namespace {

// More streams side by side than any file has.
constexpr size_t kMostStreams = 64;

}  // namespace

Result<std::vector<StreamStart>> stream_starts(ByteSource& source, size_t head_size) {
  std::vector<StreamStart> starts;
  uint64_t offset = 0;
  while (starts.size() < kMostStreams) {
    // A damaged page gives no value here and ends the walk with the streams found so far; a failed
    // read is returned as an error.
    SONITAG_ASSIGN(std::optional<PageHeader> page, unless_damaged(read_page_header(source, offset)));
    if (!page || !(page->flags & kFirstPageOfStream)) break;
    // A first page begins its stream's first packet: no packet can go on from before it.
    size_t head_length = static_cast<size_t>(std::min<uint64_t>(page->body_size, head_size));
    // A head may be shorter than asked: a 30-byte page body with a `head_size` of 64 gives 30
    // bytes.
    SONITAG_ASSIGN(Bytes head, source.read_at(page->body_offset(), head_length));
    starts.push_back({page->serial, std::move(head)});
    offset = page->end();
  }
  return starts;
}

Result<std::vector<Bytes>> stream_heads(ByteSource& source, size_t head_size) {
  SONITAG_ASSIGN(std::vector<StreamStart> starts, stream_starts(source, head_size));
  std::vector<Bytes> heads;
  for (StreamStart& start : starts) heads.push_back(std::move(start.head));
  return heads;
}

Result<std::optional<uint32_t>> serial_of_stream(ByteSource& source, std::string_view identification) {
  SONITAG_ASSIGN(std::vector<StreamStart> starts, stream_starts(source, identification.size()));
  for (const StreamStart& start : starts) {
    if (starts_with(start.head, identification)) return std::optional(start.serial);
  }
  return std::optional<uint32_t>();
}

}  // namespace sonitag::ogg
