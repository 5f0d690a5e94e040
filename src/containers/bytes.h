// Byte sequences and the one bounds-checked reader and appender that every parser and writer uses,
// so that no format module does its own pointer arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonitag {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline ByteView view_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view text_of(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline bool starts_with(ByteView bytes, std::string_view prefix) {
  // memcmp must not see the null pointer of an empty span, even for zero bytes.
  return bytes.size() >= prefix.size() &&
         (prefix.empty() || std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0);
}
inline bool equals_at(ByteView bytes, size_t offset, std::string_view text) {
  return offset <= bytes.size() && starts_with(bytes.subspan(offset), text);
}

// Reads fixed-width values from a span. Every read either succeeds whole or returns nothing and
// leaves the position unchanged.
class ByteReader {
 public:
  explicit ByteReader(ByteView bytes) : bytes_(bytes) {}

  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }
  ByteView rest() const { return bytes_.subspan(pos_); }

  std::optional<ByteView> take(size_t n) {
    if (n > remaining()) return std::nullopt;
    ByteView part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  bool skip(size_t n) { return take(n).has_value(); }

  std::optional<uint8_t> read_u8() { return read_uint(1, true); }
  std::optional<uint16_t> read_u16_be() { return narrow<uint16_t>(read_uint(2, true)); }
  std::optional<uint16_t> read_u16_le() { return narrow<uint16_t>(read_uint(2, false)); }
  std::optional<uint32_t> read_u24_be() { return narrow<uint32_t>(read_uint(3, true)); }
  std::optional<uint32_t> read_u32_be() { return narrow<uint32_t>(read_uint(4, true)); }
  std::optional<uint32_t> read_u32_le() { return narrow<uint32_t>(read_uint(4, false)); }
  std::optional<uint64_t> read_u64_be() { return read_uint(8, true); }
  std::optional<uint64_t> read_u64_le() { return read_uint(8, false); }

  // A 28-bit synchsafe integer: four bytes of seven bits each, most significant first. Bytes with
  // their high bit set are refused.
  std::optional<uint32_t> read_synchsafe() {
    if (remaining() < 4) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
      uint8_t b = bytes_[pos_ + i];
      if (b & 0x80) return std::nullopt;
      value = (value << 7) | b;
    }
    pos_ += 4;
    return value;
  }

 private:
  std::optional<uint64_t> read_uint(size_t width, bool big_endian) {
    if (remaining() < width) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      uint64_t b = bytes_[pos_ + (big_endian ? i : width - 1 - i)];
      value = (value << 8) | b;
    }
    pos_ += width;
    return value;
  }
  template <class T>
  static std::optional<T> narrow(std::optional<uint64_t> v) {
    if (!v) return std::nullopt;
    return static_cast<T>(*v);
  }

  ByteView bytes_;
  size_t pos_ = 0;
};

// Appends fixed-width values to a byte sequence.
class ByteWriter {
 public:
  explicit ByteWriter(Bytes& out) : out_(out) {}

  void put_u8(uint8_t v) { out_.push_back(v); }
  void put_u16_be(uint16_t v) { put_uint(v, 2, true); }
  void put_u16_le(uint16_t v) { put_uint(v, 2, false); }
  void put_u24_be(uint32_t v) { put_uint(v, 3, true); }
  void put_u32_be(uint32_t v) { put_uint(v, 4, true); }
  void put_u32_le(uint32_t v) { put_uint(v, 4, false); }
  void put_u64_be(uint64_t v) { put_uint(v, 8, true); }
  void put_u64_le(uint64_t v) { put_uint(v, 8, false); }
  // Callers make sure that value < 2^28.
  void put_synchsafe(uint32_t v) {
    for (int shift = 21; shift >= 0; shift -= 7) out_.push_back(static_cast<uint8_t>((v >> shift) & 0x7F));
  }
  void put_bytes(ByteView bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void put_text(std::string_view text) { put_bytes(view_of(text)); }
  void put_zeros(size_t n) { out_.insert(out_.end(), n, 0); }

 private:
  void put_uint(uint64_t v, size_t width, bool big_endian) {
    for (size_t i = 0; i < width; ++i) {
      size_t shift = 8 * (big_endian ? width - 1 - i : i);
      out_.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
  }

  Bytes& out_;
};

// Writes a 32-bit value over four existing bytes (sizes patched after a structure is built).
inline void patch_u32(Bytes& bytes, size_t offset, uint32_t v, bool big_endian) {
  for (size_t i = 0; i < 4; ++i) {
    size_t shift = 8 * (big_endian ? 3 - i : i);
    bytes[offset + i] = static_cast<uint8_t>((v >> shift) & 0xFF);
  }
}

// The bytes of `source` with [offset, offset + remove) replaced by `insert`.
inline Bytes splice(ByteView source, size_t offset, size_t remove, ByteView insert) {
  Bytes out;
  out.reserve(source.size() - remove + insert.size());
  out.insert(out.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(offset));
  out.insert(out.end(), insert.begin(), insert.end());
  out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(offset + remove), source.end());
  return out;
}

}  // namespace sonitag
