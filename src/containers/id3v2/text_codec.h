// The four text encodings of ID3v2 frames, their terminators, and NUL-separated text lists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "containers/bytes.h"
#include "containers/text_encoding.h"

namespace sonitag::id3v2 {

enum class Encoding : uint8_t { latin1 = 0, utf16 = 1, utf16_be = 2, utf8 = 3 };

// The encoding of an encoding byte, or nothing for a value above 3.
std::optional<Encoding> encoding_of(uint8_t byte);

// Reads the encoding byte that opens a frame; nothing when the frame is empty or the byte is not
// one of the four.
std::optional<Encoding> read_encoding(ByteReader& reader);

// True when every character of a UTF-8 text is in ISO-8859-1.
bool is_latin1(std::string_view text);

// The encoding a frame of a tag of version `major` is written in: UTF-8 in version 2.4; in
// version 2.3, which has no UTF-8, ISO-8859-1 where every text fits it, else UTF-16.
Encoding encoding_for(uint8_t major, std::initializer_list<std::string_view> texts);

// Appends `text` in `encoding` (UTF-16 with its byte order mark), with its terminator when
// `terminated`.
void put_encoded(ByteWriter& out, Encoding encoding, std::string_view text, bool terminated);

// Decodes the texts of one frame. Every UTF-16 text may start with its own byte order mark; a text
// without one takes the order of the last mark seen in the frame, or a guess when none was seen.
class TextDecoder {
 public:
  explicit TextDecoder(Encoding encoding) : encoding_(encoding) {}

  std::string decode(ByteView bytes);

  // The text up to the next terminator (one zero byte, or two aligned zero bytes in UTF-16), with
  // the reader moved past the terminator; nothing when no terminator follows.
  std::optional<std::string> take_terminated(ByteReader& reader);

  // The rest of a frame as a list, split at every terminator. Empty texts at the end are dropped:
  // many writers end every text with a terminator, some pad with several, and a written list must
  // read back as it was.
  std::vector<std::string> decode_list(ByteView bytes);

 private:
  Encoding encoding_;
  std::optional<Utf16Order> last_order_;
};

}  // namespace sonitag::id3v2
