// Writing a generic tag as an ID3v2 tag of version 2.4 or 2.3.
#pragma once

#include <cstdint>
#include <functional>

#include "containers/generic_tag.h"
#include "containers/lib_error.h"

namespace sonitag::id3v2 {

inline constexpr size_t kPaddingSize = 1024;

struct TagLayout {
  uint8_t major = 4;  // 4, or 3
  bool pictures_first = false;  // the picture frames before the others, not after them
  // The padding after the frames, given the size of the header and the frames; 1024 bytes when
  // there is no function.
  std::function<uint64_t(uint64_t content)> padding = nullptr;
};

// The bytes of a tag in the layout of its version, 2.4 unless asked, with its padding (1024 bytes
// unless asked); no bytes at all when the tag has no frames. Version 2.3 writes texts in
// ISO-8859-1 or UTF-16, and the recording date and the original date in the frames of 2.3
// (version_23.h). Fails with `oversized` when frames and padding reach 2^28 bytes.
Result<Bytes> build_tag(const GenericTag& tag, const TagLayout& layout = {});

}  // namespace sonitag::id3v2
