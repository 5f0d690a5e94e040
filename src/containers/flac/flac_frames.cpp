#include "containers/flac/flac_frames.h"

#include <algorithm>
#include <array>

namespace sonitag::flac {

namespace {

// The first window looked at from the end; each next one is twice as large.
constexpr uint64_t kFirstWindow = 64 * 1024;
// The longest frame header: sync and codes (4), a 7-byte sample number, a 16-bit block size, a
// 16-bit rate, the CRC-8.
constexpr size_t kLongestHeader = 4 + 7 + 2 + 2 + 1;

uint8_t crc8(ByteView bytes) {
  uint8_t crc = 0;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

const std::array<uint16_t, 256>& crc16_table() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i << 8;
      for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1;
      t[i] = static_cast<uint16_t>(crc);
    }
    return t;
  }();
  return table;
}

uint16_t crc16(ByteView bytes) {
  const auto& table = crc16_table();
  uint16_t crc = 0;
  for (uint8_t byte : bytes) crc = static_cast<uint16_t>((crc << 8) ^ table[(crc >> 8) ^ byte]);
  return crc;
}

struct FrameHeader {
  uint64_t first_sample = 0;
  uint32_t block_size = 0;
};

// The coded number of a frame header: UTF-8's layout, up to 36 bits in 7 bytes.
std::optional<uint64_t> read_coded_number(ByteReader& reader) {
  auto first = reader.read_u8();
  if (!first) return std::nullopt;
  int more = 0;
  uint64_t value = 0;
  if (!(*first & 0x80)) return *first;
  if ((*first & 0xE0) == 0xC0) value = *first & 0x1F, more = 1;
  else if ((*first & 0xF0) == 0xE0) value = *first & 0x0F, more = 2;
  else if ((*first & 0xF8) == 0xF0) value = *first & 0x07, more = 3;
  else if ((*first & 0xFC) == 0xF8) value = *first & 0x03, more = 4;
  else if ((*first & 0xFE) == 0xFC) value = *first & 0x01, more = 5;
  else if (*first == 0xFE) more = 6;
  else return std::nullopt;
  for (int i = 0; i < more; ++i) {
    auto next = reader.read_u8();
    if (!next || (*next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (*next & 0x3F);
  }
  return value;
}

// The frame header at the start of `bytes`, when it is one whose CRC-8 holds.
std::optional<FrameHeader> parse_frame_header(ByteView bytes, uint32_t fixed_block_size) {
  ByteReader reader(bytes);
  auto sync = reader.read_u16_be();
  auto codes = reader.read_u8();
  auto layout = reader.read_u8();
  // 14 bits of sync and a reserved 0 bit, then the blocking strategy; a reserved 0 bit ends the
  // fourth byte, and the sample size code 3 is reserved.
  if (!sync || (*sync & 0xFFFE) != 0xFFF8 || !codes || !layout || (*layout & 1) || ((*layout >> 1) & 7) == 3) {
    return std::nullopt;
  }
  const bool variable = *sync & 1;
  const uint32_t size_code = *codes >> 4, rate_code = *codes & 0x0F;
  if (size_code == 0 || rate_code == 15 || (*layout >> 4) > 10) return std::nullopt;
  auto number = read_coded_number(reader);
  if (!number || (!variable && *number >= (uint64_t{1} << 31))) return std::nullopt;
  uint32_t block_size = 0;
  if (size_code == 1) {
    block_size = 192;
  } else if (size_code <= 5) {
    block_size = 576u << (size_code - 2);
  } else if (size_code == 6) {
    auto value = reader.read_u8();
    if (!value) return std::nullopt;
    block_size = *value + 1u;
  } else if (size_code == 7) {
    auto value = reader.read_u16_be();
    if (!value) return std::nullopt;
    block_size = *value + 1u;
  } else {
    block_size = 256u << (size_code - 8);
  }
  if (rate_code == 12 && !reader.skip(1)) return std::nullopt;
  if ((rate_code == 13 || rate_code == 14) && !reader.skip(2)) return std::nullopt;
  const size_t covered = reader.position();
  auto crc = reader.read_u8();
  if (!crc || *crc != crc8(bytes.first(covered))) return std::nullopt;
  return FrameHeader{variable ? *number : *number * fixed_block_size, block_size};
}

}  // namespace

Result<std::optional<uint64_t>> samples_by_last_frame(ByteSource& source, uint64_t audio_start, uint64_t audio_end,
                                                      uint32_t fixed_block_size, uint32_t largest_frame) {
  if (audio_end <= audio_start) return std::optional<uint64_t>();
  const uint64_t stream = audio_end - audio_start;
  uint64_t window = std::min<uint64_t>(stream, std::max<uint64_t>(kFirstWindow, 2 * uint64_t{largest_frame}));
  uint64_t searched_from = audio_end;  // the candidates at or after it were tried
  while (true) {
    const uint64_t from = audio_end - window;
    SONITAG_ASSIGN(Lent lent, source.lend(from, static_cast<size_t>(window)));
    ByteView bytes = lent.bytes();
    // The last two bytes are the CRC-16 of the last frame; its header begins before them.
    for (uint64_t at = std::min<uint64_t>(searched_from, audio_end - 2); at-- > from;) {
      const size_t i = static_cast<size_t>(at - from);
      if (bytes[i] != 0xFF || (bytes[i + 1] & 0xFE) != 0xF8) continue;
      ByteView frame = bytes.subspan(i);
      auto header = parse_frame_header(frame.first(std::min(frame.size(), kLongestHeader)), fixed_block_size);
      if (!header || frame.size() < 2) continue;
      ByteReader stored(frame.subspan(frame.size() - 2));
      if (crc16(frame.first(frame.size() - 2)) != *stored.read_u16_be()) continue;
      return std::optional(header->first_sample + header->block_size);
    }
    if (window == stream) return std::optional<uint64_t>();
    searched_from = from;
    window = std::min(stream, 2 * window);
  }
}

}  // namespace sonitag::flac
