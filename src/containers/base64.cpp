#include "containers/base64.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Full groups, eight at a time (32 characters into 24 bytes), with the vector instructions of the
// processor where it has them: a cover of a few hundred kilobytes of text then decodes at the
// speed of memory. Stops at the first block holding a character outside the alphabet, and keeps
// three groups back, so that the eight bytes each store writes past its 24 fall on bytes still
// to come; returns the groups it decoded.
#if defined(__x86_64__)
__attribute__((target("avx2"))) size_t decode_wide_avx2(const uint8_t* in, uint8_t* put, size_t groups) {
  const __m256i lut_lo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                          0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                          0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i lut_hi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                          0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                          0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i lut_roll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                            -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i mask_2f = _mm256_set1_epi8(0x2f);
  const __m256i pack_pairs = _mm256_set1_epi32(0x01400140);
  const __m256i pack_quads = _mm256_set1_epi32(0x00011000);
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                         10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1);
  size_t done = 0;
  while (done + 8 + 3 <= groups) {
    __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i hi_nibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), mask_2f);
    const __m256i lo_nibbles = _mm256_and_si256(text, mask_2f);
    const __m256i hi = _mm256_shuffle_epi8(lut_hi, hi_nibbles);
    const __m256i lo = _mm256_shuffle_epi8(lut_lo, lo_nibbles);
    if (!_mm256_testz_si256(lo, hi)) break;  // a character outside the alphabet
    const __m256i is_slash = _mm256_cmpeq_epi8(text, mask_2f);
    const __m256i roll = _mm256_shuffle_epi8(lut_roll, _mm256_add_epi8(is_slash, hi_nibbles));
    const __m256i values = _mm256_add_epi8(text, roll);  // each character's six bits
    const __m256i pairs = _mm256_maddubs_epi16(values, pack_pairs);
    const __m256i quads = _mm256_madd_epi16(pairs, pack_quads);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, order), lanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(put), bytes);
    in += 32;
    put += 24;
    done += 8;
  }
  return done;
}

size_t decode_wide(const uint8_t* in, uint8_t* put, size_t groups) {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2 ? decode_wide_avx2(in, put, groups) : 0;
}
#else
size_t decode_wide(const uint8_t*, uint8_t*, size_t) { return 0; }
#endif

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
  const size_t wide = decode_wide(in, put, full_groups);
  in += 4 * wide;
  put += 3 * wide;
  for (size_t g = wide; g < full_groups; ++g, in += 4, put += 3) {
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
