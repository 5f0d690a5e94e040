/*
 * Cuts chunk data at its first zero byte, or keeps it whole without one, then decodes what is
 * left.
 */
#include "containers/iff/chunk_text.h"

#include <algorithm>

#include "containers/text_encoding.h"

namespace sonitag::iff {

std::string text_of_chunk(ByteView data) {
  ByteView text = data.first(static_cast<size_t>(std::find(data.begin(), data.end(), 0) - data.begin()));
  if (is_valid_utf8(text)) return std::string(text_of(text));
  return latin1_to_utf8(text);
}

}  // namespace sonitag::iff
