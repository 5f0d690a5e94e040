/*
 * Converts between the encoded text of frames and UTF-8 strings. Writing goes through
 * encoding_for, which picks an encoding the texts fit, and put_encoded, which appends one text.
 * Reading goes through a TextDecoder, whose take_terminated and decode_list cut the bytes at
 * terminators and hand each piece to decode. The decoder remembers the last UTF-16 byte order, so
 * the texts of a frame must be decoded in their stored order with the same decoder.
 */
#include "containers/id3v2/text_codec.h"

namespace sonitag::id3v2 {

namespace {

size_t unit_size(Encoding encoding) {
  return encoding == Encoding::utf16 || encoding == Encoding::utf16_be ? 2 : 1;
}

// The offset of the first terminator in `bytes`, aligned to the code unit size.
std::optional<size_t> find_terminator(ByteView bytes, size_t unit) {
  // Stepping by whole units matters: in big-endian UTF-16 the bytes 01 00 00 41 hold two
  // characters, and a bytewise search would take the two middle zeros for a terminator.
  for (size_t i = 0; i + unit <= bytes.size(); i += unit) {
    if (bytes[i] == 0 && (unit == 1 || bytes[i + 1] == 0)) return i;
  }
  return std::nullopt;
}

std::optional<Utf16Order> byte_order_mark(ByteView bytes) {
  if (bytes.size() < 2) return std::nullopt;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return Utf16Order::little_endian;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return Utf16Order::big_endian;
  return std::nullopt;
}

}  // namespace

std::optional<Encoding> encoding_of(uint8_t byte) {
  if (byte > 3) return std::nullopt;
  return static_cast<Encoding>(byte);
}

std::optional<Encoding> read_encoding(ByteReader& reader) {
  auto byte = reader.read_u8();
  return byte ? encoding_of(*byte) : std::nullopt;
}

bool is_latin1(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // next_code_point moves `pos` forward itself, which is why the loop has no increment.
    if (next_code_point(text, pos) > 0xFF) return false;
  }
  return true;
}

Encoding encoding_for(uint8_t major, std::initializer_list<std::string_view> texts) {
  if (major >= 4) return Encoding::utf8;
  for (std::string_view text : texts) {
    if (!is_latin1(text)) return Encoding::utf16;
  }
  return Encoding::latin1;
}

void put_encoded(ByteWriter& out, Encoding encoding, std::string_view text, bool terminated) {
  switch (encoding) {
    case Encoding::latin1: out.put_bytes(utf8_to_latin1(text)); break;
    case Encoding::utf16: out.put_bytes(utf8_to_utf16(text, Utf16Order::little_endian, true)); break;
    case Encoding::utf16_be: out.put_bytes(utf8_to_utf16(text, Utf16Order::big_endian, false)); break;
    case Encoding::utf8: out.put_text(text); break;
  }
  if (!terminated) return;
  out.put_u8(0);
  if (unit_size(encoding) == 2) out.put_u8(0);
}

std::string TextDecoder::decode(ByteView bytes) {
  switch (encoding_) {
    case Encoding::latin1: return latin1_to_utf8(bytes);
    case Encoding::utf8: return utf8_lossy(bytes);
    case Encoding::utf16_be:
      // A mark is not expected here, but some writers add one anyway.
      if (byte_order_mark(bytes) == Utf16Order::big_endian) bytes = bytes.subspan(2);
      return utf16_to_utf8(bytes, Utf16Order::big_endian);
    case Encoding::utf16:
      if (auto order = byte_order_mark(bytes)) {
        // Kept for later texts of the frame that carry no mark of their own.
        last_order_ = order;
        return utf16_to_utf8(bytes.subspan(2), *order);
      }
      if (last_order_) return utf16_to_utf8(bytes, *last_order_);
      return utf16_bom_to_utf8(bytes);
  }
  return {};
}

std::optional<std::string> TextDecoder::take_terminated(ByteReader& reader) {
  size_t unit = unit_size(encoding_);
  ByteView rest = reader.rest();
  std::optional<size_t> end = find_terminator(rest, unit);
  // The reader has not moved at this point, so the caller can still read the same bytes.
  if (!end) return std::nullopt;
  std::string text = decode(rest.first(*end));
  reader.skip(*end + unit);
  return text;
}

std::vector<std::string> TextDecoder::decode_list(ByteView bytes) {
  size_t unit = unit_size(encoding_);
  std::vector<std::string> texts;
  for (;;) {
    std::optional<size_t> end = find_terminator(bytes, unit);
    if (!end) break;
    texts.push_back(decode(bytes.first(*end)));
    bytes = bytes.subspan(*end + unit);
  }
  // What follows the last terminator is a text too, so the list has at least one entry even for
  // empty input. Latin-1 bytes 41 00 42 00 split into "A", "B" and an empty text, which the next
  // line drops.
  texts.push_back(decode(bytes));
  while (texts.size() > 1 && texts.back().empty()) texts.pop_back();
  return texts;
}

}  // namespace sonitag::id3v2
