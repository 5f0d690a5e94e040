// Byte layouts of FLAC streams for the FLAC tests.
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/flac/flac_blocks.h"
#include "test_support.h"

namespace sonitag::test {

struct Block {
  uint8_t type;
  Bytes body;
};

// "fLaC", the blocks with the last-block flag on the last one, then the audio.
inline Bytes flac_stream(const std::vector<Block>& blocks, const Bytes& audio) {
  Bytes out = bytes_of("fLaC");
  for (size_t i = 0; i < blocks.size(); ++i) {
    uint8_t header = blocks[i].type | (i + 1 == blocks.size() ? flac::kLastBlockFlag : 0);
    uint32_t n = static_cast<uint32_t>(blocks[i].body.size());
    Bytes head = bytes_of({header, static_cast<int>(n >> 16), static_cast<int>((n >> 8) & 0xFF), static_cast<int>(n & 0xFF)});
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), blocks[i].body.begin(), blocks[i].body.end());
  }
  out.insert(out.end(), audio.begin(), audio.end());
  return out;
}

inline Block stream_info() { return {flac::kStreamInfo, repeated(34, 0x11)}; }

// A comment block: vendor, count, fields.
inline Bytes comment_block(std::string_view vendor, std::vector<std::string_view> fields) {
  Bytes out;
  out.reserve(64);
  ByteWriter w(out);
  w.put_u32_le(static_cast<uint32_t>(vendor.size()));
  w.put_text(vendor);
  w.put_u32_le(static_cast<uint32_t>(fields.size()));
  for (std::string_view f : fields) {
    w.put_u32_le(static_cast<uint32_t>(f.size()));
    w.put_text(f);
  }
  return out;
}

// The types of the metadata blocks, and the audio after them.
struct FlacLayout {
  std::vector<uint8_t> types;
  std::vector<Bytes> bodies;
  Bytes audio;
};

inline FlacLayout layout_of(const Bytes& stream) {
  SpanSource source(stream);
  auto walked = flac::walk_blocks(source, 0);
  FlacLayout layout;
  if (!walked.ok()) return layout;
  for (const flac::BlockRef& b : walked->blocks) {
    layout.types.push_back(b.type);
    layout.bodies.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(b.body_offset),
                               stream.begin() + static_cast<std::ptrdiff_t>(b.body_offset + b.length));
  }
  layout.audio.assign(stream.begin() + static_cast<std::ptrdiff_t>(walked->audio_start), stream.end());
  return layout;
}

}  // namespace sonitag::test
