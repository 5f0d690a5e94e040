// The first header of a Monkey's Audio, WavPack or Musepack stream: enough of it to tell that the
// file is what it claims to be. The audio itself is never read.
#pragma once

#include "containers/byte_source.h"
#include "containers/container_kind.h"

namespace sonitag::ape {

// True for the kinds whose stream header check_stream_header knows: Monkey's Audio, WavPack and
// Musepack.
bool has_stream_header(ContainerKind kind);

// Checks the stream header of `kind` that starts at `offset` (after the leading tags), and gives
// where the part of it that was checked ends.
Result<uint64_t> check_stream_header(ByteSource& source, ContainerKind kind, uint64_t offset);

}  // namespace sonitag::ape
