// FLAC audio frames, as far as their headers tell where the samples of a stream end: for a stream
// whose STREAMINFO gives no sample count, the header of its last frame does.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/byte_source.h"

namespace sonitag::flac {

// The samples of the stream whose frames run from `audio_start` to `audio_end`: the first sample of
// its last frame and that frame's block size. The last frame is the one whose header (sync code,
// reserved bits and CRC-8 right) begins a frame whose CRC-16 holds over the bytes up to
// `audio_end`; it is looked for from the end, in a window that grows towards the start.
// `fixed_block_size` is STREAMINFO's largest block size, the block size of every frame but the
// last in a stream of fixed block size; `largest_frame` its largest frame size (0: not known).
// Nothing when no such frame is found.
Result<std::optional<uint64_t>> samples_by_last_frame(ByteSource& source, uint64_t audio_start, uint64_t audio_end,
                                                      uint32_t fixed_block_size, uint32_t largest_frame);

}  // namespace sonitag::flac
