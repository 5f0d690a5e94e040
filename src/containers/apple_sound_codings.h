// The four-character codings of Apple's sound formats, which AIFF-C names in its "COMM" chunk and
// QuickTime in the sample description of a sound track: the codec, whether it is lossless, and the
// size of a coded sample where the coding fixes it.
#pragma once

#include <cstdint>

#include "containers/bytes.h"

namespace sonitag {

struct AppleSoundCoding {
  const char* type;
  const char* codec;
  bool lossless;
  // The bits of a coded sample; 0 where the description's sample size gives them ("twos", "sowt").
  uint32_t bits;
};

// The coding of `type`, or null for one that is not known (or not Apple's own, such as "mp4a").
const AppleSoundCoding* apple_sound_coding(ByteView type);

}  // namespace sonitag
