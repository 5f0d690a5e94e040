/*
 * Converts text between UTF-8, ISO-8859-1 and UTF-16, checks and repairs UTF-8, and trims white
 * space. The conversions go one code point at a time: next_code_point takes them out of UTF-8 and
 * append_utf8 puts them in. next_code_point does not check continuation bytes, so bytes of unknown
 * quality need is_valid_utf8 or utf8_lossy first; those two share one strict check. No state is
 * kept between calls.
 */
#include "containers/text_encoding.h"

#include <utility>

namespace sonitag {

// The size of `c` picks one to four bytes: U+00E9 is below 0x800 and becomes C3 A9. Surrogates and
// values above 0x10FFFF are not refused here, so callers must keep them out.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string latin1_to_utf8(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  // An ISO-8859-1 byte equals its code point, so no table is needed; bytes from 0x80 up grow to
  // two.
  for (uint8_t b : bytes) append_utf8(out, b);
  return out;
}

Bytes utf8_to_latin1(std::string_view text) {
  Bytes out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = next_code_point(text, pos);
    out.push_back(c <= 0xFF ? static_cast<uint8_t>(c) : static_cast<uint8_t>('?'));
  }
  return out;
}

Bytes utf8_to_utf16(std::string_view text, Utf16Order order, bool with_mark) {
  Bytes out;
  out.reserve(2 + text.size() * 2);
  auto put = [&](char32_t unit) {
    uint8_t high = static_cast<uint8_t>(unit >> 8), low = static_cast<uint8_t>(unit & 0xFF);
    // `low` goes out first, so swapping the halves is what makes the output big-endian: the mark
    // becomes FE FF instead of FF FE.
    if (order == Utf16Order::big_endian) std::swap(high, low);
    out.push_back(low);
    out.push_back(high);
  };
  if (with_mark) put(0xFEFF);
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = next_code_point(text, pos);
    // A unit holds at most 0xFFFF, so larger values take a surrogate pair: U+1F600 less 0x10000 is
    // 0xF600, giving 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

std::string utf16_to_utf8(ByteView bytes, Utf16Order order) {
  std::string out;
  out.reserve(bytes.size());
  auto unit_at = [&](size_t i) -> char16_t {
    uint8_t a = bytes[i], b = bytes[i + 1];
    return order == Utf16Order::big_endian ? static_cast<char16_t>((a << 8) | b)
                                           : static_cast<char16_t>((b << 8) | a);
  };
  size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    char16_t u = unit_at(2 * i);
    // A high surrogate joins only a low one right after it. Otherwise it alone becomes U+FFFD and
    // the next unit is decoded afresh, so a good character there survives.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      char16_t low = unit_at(2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : static_cast<char32_t>(u));
  }
  return out;
}

std::string utf16_bom_to_utf8(ByteView bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return utf16_to_utf8(bytes.subspan(2), Utf16Order::little_endian);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    return utf16_to_utf8(bytes.subspan(2), Utf16Order::big_endian);
  // No mark: ASCII characters have their zero byte first in big-endian order.
  size_t zero_even = 0, zero_odd = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    zero_even += bytes[i] == 0;
    zero_odd += bytes[i + 1] == 0;
  }
  // The bytes 00 41 count one even zero and no odd one, so they read as a big-endian "A". A tie,
  // as with no zeros, falls to little-endian.
  return utf16_to_utf8(bytes, zero_even > zero_odd ? Utf16Order::big_endian : Utf16Order::little_endian);
}

namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are not one.
size_t valid_sequence_length(ByteView bytes, size_t pos) {
  uint8_t b = bytes[pos];
  if (b < 0x80) return 1;
  size_t length;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    length = 2;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() - pos < length) return 0;
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths two, three and
  // four.
  char32_t c = b & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    uint8_t next = bytes[pos + i];
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // `min` rejects overlong forms: C0 80 passes the bit tests but decodes to 0, below 0x80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool is_valid_utf8(ByteView bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    size_t length = valid_sequence_length(bytes, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string utf8_lossy(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    size_t length = valid_sequence_length(bytes, pos);
    if (length == 0) {
      append_utf8(out, U'\uFFFD');
      // Skipping a single byte keeps a good character that follows a broken start: E2 82 41 gives
      // two U+FFFD, then "A".
      ++pos;
    } else {
      out.append(reinterpret_cast<const char*>(bytes.data() + pos), length);
      pos += length;
    }
  }
  return out;
}

char32_t next_code_point(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t b = byte(pos);
  size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  // A sequence cut by the end of the text counts as one byte and gives U+FFFD, so no read passes
  // the end and `pos` still advances.
  if (length > text.size() - pos) length = 1;
  char32_t c = length == 1 ? (b < 0x80 ? b : U'\uFFFD') : (b & (0x7F >> length));
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(pos + i) & 0x3F);
  pos += length;
  return c;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!is_unicode_white_space(next_code_point(text, next))) break;
    begin = next;
  }
  // Walk forwards, remembering where the last non-space character ended.
  size_t end = begin;
  for (size_t pos = begin; pos < text.size();) {
    bool space = is_unicode_white_space(next_code_point(text, pos));
    if (!space) end = pos;
  }
  // Text of white space alone leaves `end` at `begin`, which gives an empty view. The result
  // points into `text` and must not outlive its bytes.
  return text.substr(begin, end - begin);
}

}  // namespace sonitag
