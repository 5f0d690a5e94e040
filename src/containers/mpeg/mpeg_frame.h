// The four-byte header of an MPEG audio frame (MPEG-1, MPEG-2 and MPEG-2.5, layers I to III).
#pragma once

#include <cstdint>
#include <optional>

#include "containers/bytes.h"

namespace sonitag::mpeg {

struct MpegFrame {
  int version = 1;        // 1 for MPEG-1, 2 for MPEG-2, 25 for MPEG-2.5
  int layer = 3;
  bool has_crc = false;
  uint32_t bitrate = 0;   // bits per second
  uint32_t sample_rate = 0;
  uint32_t channels = 2;
  size_t length = 0;      // of the whole frame, header included
  uint32_t samples = 0;   // per frame

  // Where a Xing or Info header would start: after the header, the CRC and the side information.
  size_t side_info_end() const;
  // True when another frame belongs to the same stream as this one.
  bool same_stream(const MpegFrame& other) const;
};

// The frame whose header starts `bytes`, or nothing when it is no valid header. Free-format
// frames (no bitrate index) have no length here and are refused.
std::optional<MpegFrame> parse_mpeg_frame(ByteView bytes);

}  // namespace sonitag::mpeg
