// Standard base64 (the RFC 4648 alphabet, padded with "=" to a multiple of four characters), as
// Vorbis comments carry pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "containers/byte_pool.h"
#include "containers/bytes.h"

namespace sonitag {

std::string base64_encode(ByteView bytes);

// The bytes of a padded base64 text, or nothing when the text is not one: a length that is not a
// multiple of four, a character outside the alphabet, or "=" anywhere but in the last two places.
std::optional<TransientBytes> base64_decode(std::string_view text);

}  // namespace sonitag
