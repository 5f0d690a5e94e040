// Text encodings met in tags (ISO-8859-1, UTF-16, UTF-8) and Unicode white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "containers/bytes.h"

namespace sonitag {

std::string latin1_to_utf8(ByteView bytes);

// ISO-8859-1 bytes of a UTF-8 text; characters outside ISO-8859-1 become '?'.
Bytes utf8_to_latin1(std::string_view text);

enum class Utf16Order { big_endian, little_endian };

// UTF-16 without a byte order mark in the given order. An unpaired surrogate becomes U+FFFD; a
// trailing odd byte is ignored.
std::string utf16_to_utf8(ByteView bytes, Utf16Order order);

// UTF-16 in the given order of a valid UTF-8 text, after its byte order mark when `with_mark`.
Bytes utf8_to_utf16(std::string_view text, Utf16Order order, bool with_mark);

// UTF-16 that should start with a byte order mark. Without one the order is guessed from where the
// zero bytes of ASCII characters fall.
std::string utf16_bom_to_utf8(ByteView bytes);

bool is_valid_utf8(ByteView bytes);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(ByteView bytes);

// Decodes one UTF-8 character at `pos` of a valid UTF-8 text and advances `pos`.
char32_t next_code_point(std::string_view text, size_t& pos);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// The text without Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

void append_utf8(std::string& out, char32_t c);

}  // namespace sonitag
