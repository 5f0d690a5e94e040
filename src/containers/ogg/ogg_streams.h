// The logical streams an Ogg file carries side by side: each begins with a page of its own, and
// every such page comes before any other page of the file. A video file carries its audio beside
// a Theora stream, a file made by some muxers a Skeleton stream before everything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "containers/byte_source.h"

namespace sonitag::ogg {

struct StreamStart {
  uint32_t serial;
  Bytes head;  // the first bytes of the stream's first packet
};

// The streams the file begins, in the order of their first pages, each with up to `head_size`
// bytes of its first packet. The look ends at the first page that begins no stream, at a page that
// does not read, and after a number of streams no file has.
Result<std::vector<StreamStart>> stream_starts(ByteSource& source, size_t head_size);

// The same, the heads alone: what identification looks at.
Result<std::vector<Bytes>> stream_heads(ByteSource& source, size_t head_size);

// The serial number of the first stream whose first packet begins with `identification`.
Result<std::optional<uint32_t>> serial_of_stream(ByteSource& source, std::string_view identification);

}  // namespace sonitag::ogg
