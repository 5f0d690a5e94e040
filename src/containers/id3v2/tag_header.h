// The 10-byte header that opens every ID3v2 tag.
#pragma once

#include <cstdint>

#include "containers/bytes.h"
#include "containers/lib_error.h"

namespace sonitag::id3v2 {

inline constexpr size_t kHeaderSize = 10;
inline constexpr size_t kFooterSize = 10;
// Sizes in the header and the frame headers are 28-bit synchsafe integers: they stay below this.
inline constexpr uint64_t kSynchsafeLimit = uint64_t{1} << 28;

namespace header_flag {
inline constexpr uint8_t unsynchronisation = 0x80;
inline constexpr uint8_t extended_header = 0x40;  // compression in version 2.2
inline constexpr uint8_t footer = 0x10;           // version 2.4 only
}  // namespace header_flag

struct TagHeader {
  uint8_t major = 4;
  uint8_t revision = 0;
  uint8_t flags = 0;
  uint32_t body_size = 0;  // the declared size: everything between header and footer

  bool unsynchronised() const { return (flags & header_flag::unsynchronisation) != 0; }
  bool compressed_v22() const { return major == 2 && (flags & header_flag::extended_header) != 0; }
  bool has_extended_header() const { return major >= 3 && (flags & header_flag::extended_header) != 0; }
  bool has_footer() const { return major == 4 && (flags & header_flag::footer) != 0; }
  uint64_t total_size() const;
};

bool has_magic(ByteView bytes);

// The body size the header in the first 10 bytes of `header` declares: the low seven bits of each
// of its four size bytes, most significant first. No valid header has the high bit of a size byte
// set; `synchsafe` says whether this one has none.
struct DeclaredSize {
  uint32_t body_size = 0;
  bool synchsafe = true;
};
DeclaredSize declared_size(ByteView header);

// Parses the first 10 bytes of `bytes`, which start with "ID3". Fails for a version other than
// 2, 3 or 4 and for a size that is not synchsafe.
Result<TagHeader> parse_header(ByteView bytes);

// parse_header, also refusing the tags that cannot be read: compressed version 2.2 tags, whose
// compression was never defined.
Result<TagHeader> parse_readable_header(ByteView bytes);

}  // namespace sonitag::id3v2
