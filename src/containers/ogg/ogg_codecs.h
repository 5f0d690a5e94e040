// The codecs of the Ogg streams that the library reads, one container kind each: how their header
// packets begin and what their identification packet says.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "containers/bytes.h"
#include "containers/container_kind.h"

namespace sonitag::ogg {

// What the properties take from an identification packet.
struct Identification {
  uint32_t sample_rate = 0;
  uint32_t channels = 0;
  uint32_t pre_skip = 0;
  int32_t nominal_bitrate = 0;  // where the header gives one; 0 or less: none
};

struct Codec {
  ContainerKind kind;                // named in the errors of its files
  std::string_view name;             // the codec of the audio properties
  std::string_view identification;   // how the identification packet begins
  std::string_view comment_signature;  // what comes before the comment block in the comment packet
  bool framing_bit;                  // Vorbis ends its header packets with a set bit
  bool keeps_extra_data;             // Opus: data after the comments is kept when its first bit is set
  // The fields of an identification packet that begins as it should, or nothing when it is cut.
  std::optional<Identification> (*read_identification)(ByteView packet);
};

std::optional<Identification> read_vorbis_identification(ByteView packet);
std::optional<Identification> read_opus_identification(ByteView packet);
std::optional<Identification> read_speex_identification(ByteView packet);

inline constexpr Codec kVorbis{ContainerKind::vorbis, "Vorbis", "\x01vorbis", "\x03vorbis", true, false,
                               read_vorbis_identification};
inline constexpr Codec kOpus{ContainerKind::opus, "Opus", "OpusHead", "OpusTags", false, true, read_opus_identification};
// Speex: the comment packet is the bare comment block.
inline constexpr Codec kSpeex{ContainerKind::speex, "Speex", "Speex   ", "", false, false, read_speex_identification};

}  // namespace sonitag::ogg
