// Byte builders for ID3v2 tests: frames of every version and whole tags, built byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "containers/bytes.h"
#include "containers/generic_tag.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_header.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"
#include "test_support.h"

namespace sonitag::id3v2::testing {

using namespace std::string_literals;

inline Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

using test::bytes_of;

inline Bytes be(uint32_t value, size_t width) {
  Bytes out;
  for (size_t i = width; i-- > 0;) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

inline Bytes synchsafe(uint32_t value) {
  Bytes out;
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>((value >> shift) & 0x7F));
  return out;
}

inline Bytes zlib(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(size);
  return out;
}

// A frame header and body: four-character identifier, synchsafe size, two flag bytes.
inline Bytes frame_v24(std::string_view id, const Bytes& body, uint8_t format_flags = 0) {
  return bytes_of({bytes(id), synchsafe(static_cast<uint32_t>(body.size())), {0, format_flags}, body});
}

// Version 2.3: four-character identifier, plain 32-bit size, two flag bytes.
inline Bytes frame_v23(std::string_view id, const Bytes& body, uint8_t format_flags = 0) {
  return bytes_of({bytes(id), be(static_cast<uint32_t>(body.size()), 4), {0, format_flags}, body});
}

// Version 2.2: three-character identifier, 24-bit size, no flags.
inline Bytes frame_v22(std::string_view id, const Bytes& body) {
  return bytes_of({bytes(id), be(static_cast<uint32_t>(body.size()), 3), body});
}

// A text information frame body: encoding byte and text.
inline Bytes text_body(uint8_t encoding, std::string_view text) { return bytes_of({{encoding}, bytes(text)}); }

// "ID3", version, flags, synchsafe size of `body` plus `padding`, body, zero padding.
inline Bytes tag_bytes(uint8_t major, const Bytes& body, uint8_t flags = 0, size_t padding = 0) {
  Bytes out = bytes_of({bytes("ID3"), {major, 0, flags}, synchsafe(static_cast<uint32_t>(body.size() + padding)), body});
  out.resize(out.size() + padding, 0);
  return out;
}

inline GenericTag parse_ok(const Bytes& tag) {
  Result<GenericTag> parsed = parse_tag(tag);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().text());
  return parsed.ok() ? std::move(parsed).value() : GenericTag(TagFormat::id3v2);
}

inline Bytes build_ok(const GenericTag& tag) {
  Result<Bytes> built = build_tag(tag);
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().text());
  return built.ok() ? std::move(built).value() : Bytes{};
}

// The texts of every item of `key`, in order.
inline std::vector<std::string> texts_of(const GenericTag& tag, ItemKey key) {
  std::vector<std::string> out;
  for (const TagItem& item : tag.items()) {
    if (item.key == key && item.text()) out.push_back(*item.text());
  }
  return out;
}

// The texts of the unknown items of native key `native`.
inline std::vector<std::string> unknown_texts(const GenericTag& tag, std::string_view native) {
  std::vector<std::string> out;
  for (const TagItem& item : tag.items()) {
    if (item.key == ItemKey::unknown && item.native_key == native) out.push_back(item.value.text);
  }
  return out;
}

// The texts of a tag's warnings, in order.
inline std::vector<std::string> warning_texts(const GenericTag& tag) {
  std::vector<std::string> out;
  for (const ReadWarning& warning : tag.warnings()) out.push_back(warning.text);
  return out;
}

inline TagItem text_item(ItemKey key, std::string text) { return TagItem::of_text(key, std::move(text)); }

inline TagItem unknown_item(std::string native, ItemValue value, std::string description = "") {
  TagItem item;
  item.native_key = std::move(native);
  item.value = std::move(value);
  item.description = std::move(description);
  return item;
}

inline GenericTag tag_of(std::initializer_list<TagItem> items) {
  GenericTag tag(TagFormat::id3v2);
  for (const TagItem& item : items) tag.items().push_back(item);
  return tag;
}

// The frames of a built tag: everything between the header and the 1024 bytes of padding.
inline Bytes frames_of(const Bytes& built) {
  if (built.size() < kHeaderSize + kPaddingSize) return {};
  return Bytes(built.begin() + kHeaderSize, built.end() - kPaddingSize);
}

}  // namespace sonitag::id3v2::testing
