// APE tag layouts written out by hand for the tests, so that they do not trust the writer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "containers/ape/ape_file.h"
#include "saved_bytes.h"
#include "test_support.h"

namespace sonitag::test {

// The APE tag of a stream without a header of its own, as in an MPEG file, when it has one.
inline Result<std::optional<GenericTag>> read_ape_tag(ByteSource& source, StoredView view = StoredView::skip) {
  SONITAG_ASSIGN(std::vector<GenericTag> tags, read_tags(source, ContainerKind::mpeg, view));
  for (GenericTag& tag : tags) {
    if (tag.format() == TagFormat::ape) return std::optional(std::move(tag));
  }
  return std::optional<GenericTag>();
}

inline Bytes le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// One item: value length, flags, key, a zero byte, the value.
inline Bytes ape_item(std::string_view key, std::string_view value, uint32_t flags = 0) {
  return bytes_of(le32(static_cast<uint32_t>(value.size())), le32(flags), key, {0}, value);
}

inline Bytes ape_header_of(uint32_t version, uint32_t size, uint32_t count, uint32_t flags) {
  return bytes_of("APETAGEX", le32(version), le32(size), le32(count), le32(flags), repeated(8, 0));
}

// A whole APEv2 tag with header and footer around the given items.
inline Bytes ape_tag(const std::vector<Bytes>& items, uint32_t tag_flags = 0) {
  Bytes body = bytes_of(items);
  uint32_t size = static_cast<uint32_t>(body.size() + 32);
  uint32_t count = static_cast<uint32_t>(items.size());
  return bytes_of(ape_header_of(2000, size, count, 0xA0000000u | tag_flags), body,
                  ape_header_of(2000, size, count, 0x80000000u | tag_flags));
}

// An APEv1 tag: items and a footer, no header.
inline Bytes ape_v1_tag(const std::vector<Bytes>& items) {
  Bytes body = bytes_of(items);
  return bytes_of(body, ape_header_of(1000, static_cast<uint32_t>(body.size() + 32), static_cast<uint32_t>(items.size()), 0));
}

// A few MPEG frame headers with filler, standing in for audio.
inline Bytes mpeg_audio() { return bytes_of({0xFF, 0xFB, 0x90, 0x64}, repeated(200, 0x11), {0xFF, 0xFB, 0x90, 0x64}, repeated(200, 0x22)); }

// A Monkey's Audio stream of version 3.99: descriptor, header and stand-in frame data.
inline Bytes monkeys_audio() {
  Bytes descriptor = bytes_of("MAC ", {0x96, 0x0F, 0, 0}, le32(52), le32(24), le32(0), le32(0), le32(64), le32(0),
                              le32(0), repeated(16, 0xAB));
  Bytes header = bytes_of({0xD0, 0x07, 0, 0}, le32(73728), le32(1600), le32(1), {16, 0, 1, 0}, le32(8000));
  return bytes_of(descriptor, header, repeated(64, 0x5A));
}

}  // namespace sonitag::test
