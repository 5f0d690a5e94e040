#include "containers/base64.h"

#include <array>

#include "containers/byte_pool.h"

namespace sonitag {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kNotInAlphabet = -1;

constexpr std::array<int8_t, 256> make_values() {
  std::array<int8_t, 256> values{};
  for (int8_t& v : values) v = kNotInAlphabet;
  for (size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> kValues = make_values();

// For the full groups: each character's six bits already in their place within the 24 bits of a
// group, so a group costs four loads and three ORs; a character outside the alphabet sets a bit
// above them.
constexpr uint32_t kBadCharacter = 1u << 24;

constexpr std::array<uint32_t, 256> make_placed(int position) {
  std::array<uint32_t, 256> placed{};
  for (size_t c = 0; c < 256; ++c) {
    int8_t v = kValues[c];
    placed[c] = v == kNotInAlphabet ? kBadCharacter : static_cast<uint32_t>(v) << (18 - 6 * position);
  }
  return placed;
}
constexpr std::array<std::array<uint32_t, 256>, 4> kPlaced = {make_placed(0), make_placed(1), make_placed(2),
                                                              make_placed(3)};

}  // namespace

std::string base64_encode(ByteView bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(group >> shift) & 0x3F]);
  }
  size_t left = bytes.size() - i;
  if (left > 0) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (left == 2) group |= uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<TransientBytes> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // Sized once and filled in place: a cover is hundreds of kilobytes of text.
  TransientBytes decoded(text.size() / 4 * 3 - padding);
  decoded.resize(text.size() / 4 * 3 - padding);
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  const size_t full_groups = text.empty() ? 0 : text.size() / 4 - 1;
  uint8_t* put = decoded.data();
  uint32_t bad = 0;
  for (size_t g = 0; g < full_groups; ++g, in += 4, put += 3) {
    uint32_t group = kPlaced[0][in[0]] | kPlaced[1][in[1]] | kPlaced[2][in[2]] | kPlaced[3][in[3]];
    bad |= group;
    put[0] = static_cast<uint8_t>(group >> 16);
    put[1] = static_cast<uint8_t>(group >> 8);
    put[2] = static_cast<uint8_t>(group);
  }
  // Checked once at the end: a damaged field is rare, and the bytes written meanwhile are dropped.
  if (bad & kBadCharacter) return std::nullopt;
  if (text.empty()) return decoded;
  // The last group may end in "=" padding, and only there.
  uint32_t group = 0;
  for (size_t j = 0; j < 4; ++j) {
    int8_t value = kValues[in[j]];
    if (value == kNotInAlphabet) {
      if (!(in[j] == '=' && j >= 4 - padding)) return std::nullopt;
      value = 0;
    }
    group = (group << 6) | static_cast<uint32_t>(value);
  }
  for (size_t j = 0; j < 3 - padding; ++j) put[j] = static_cast<uint8_t>((group >> (16 - 8 * j)) & 0xFF);
  return decoded;
}

}  // namespace sonitag
