// The byte layout of an APE tag: items between a 32-byte header and a 32-byte footer. APEv2 is
// read and written; APEv1 (footer only, text items only) is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/bytes.h"
#include "containers/lib_error.h"
#include "containers/read_warning.h"

namespace sonitag::ape {

inline constexpr size_t kHeaderSize = 32;  // the header and the footer alike
inline constexpr uint32_t kVersion2 = 2000;

// Bits of the header and footer flags.
inline constexpr uint32_t kHasHeader = 1u << 31;
inline constexpr uint32_t kHasNoFooter = 1u << 30;
inline constexpr uint32_t kIsHeader = 1u << 29;
inline constexpr uint32_t kReadOnly = 1u << 0;  // of the whole tag, and of one item

enum class ValueType : uint8_t { text = 0, binary = 1, locator = 2 };

struct RawItem {
  std::string key;
  ValueType type = ValueType::text;
  bool read_only = false;
  Bytes value;  // UTF-8 for text and locator items
  bool operator==(const RawItem&) const = default;
};

// The fields shared by the header and the footer.
struct TagHeader {
  uint32_t version = kVersion2;
  uint32_t size = 0;  // item bytes and the footer, without the header
  uint32_t item_count = 0;
  uint32_t flags = 0;

  bool is_v1() const { return version < kVersion2; }
  bool has_header() const { return !is_v1() && (flags & kHasHeader) != 0; }
  bool has_footer() const { return is_v1() || (flags & kHasNoFooter) == 0; }
  bool read_only() const { return !is_v1() && (flags & kReadOnly) != 0; }
  uint32_t item_bytes() const { return size - (has_footer() ? kHeaderSize : 0); }
};

// A decoding error of an APE tag, with its description.
LibError tag_error(std::string_view description);

// Reads a header or footer from bytes that start with "APETAGEX" (fewer than 32 bytes fail).
Result<TagHeader> parse_header(ByteView bytes);

// The items of a tag that could be read, and those stepped over, at offsets counted from the first
// item.
struct ParsedItems {
  std::vector<RawItem> items;
  ReadWarnings warnings;
};

// Reads the items of a tag. Every declared length is checked against the bytes there are. An item
// whose key or value does not decode is skipped by its size; one whose sizes run past the tag, or
// whose key has no end, ends the items there. Fails only for an item count that the tag cannot
// hold, which its header or footer declares.
Result<ParsedItems> parse_items(ByteView items, const TagHeader& header);

// Why a key may not name an item, or nothing when it may.
std::optional<std::string_view> key_problem(std::string_view key);

// An APEv2 tag with header and footer, or no bytes when there are no items.
Result<Bytes> build_tag(const std::vector<RawItem>& items, bool read_only);

// A tag of header and footer with no items between them.
Bytes build_empty_tag(bool read_only);

}  // namespace sonitag::ape
