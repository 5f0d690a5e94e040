// The first header of a Monkey's Audio, WavPack or Musepack stream: enough of it to tell that the
// file is what it claims to be. The audio itself is never read.
#pragma once

#include "containers/byte_source.h"
#include "containers/container_kind.h"

namespace sonitag::ape {

// Monkey's Audio: from version 3.98 on a descriptor of its own size comes first, then the header;
// before it, one header of 32 bytes.
inline constexpr uint16_t kDescriptorVersion = 3980;
inline constexpr uint32_t kDescriptorSize = 52;
inline constexpr uint32_t kMonkeysHeaderSize = 24;
inline constexpr size_t kOldMonkeysHeaderSize = 32;
// WavPack: every block starts with a 32-byte header whose size field counts what follows it.
inline constexpr size_t kWavPackHeaderSize = 32;

// Checks the stream header of `kind` that starts at `offset` (after the leading tags), and gives
// where the part of it that was checked ends.
Result<uint64_t> check_stream_header(ByteSource& source, ContainerKind kind, uint64_t offset);

}  // namespace sonitag::ape
