/*
 * Turns the bytes of an APE tag into raw items and back. For reading, parse_header takes the fixed
 * fields from a header or footer, then parse_items uses the item count and version found there to
 * walk the items, keeping those that decode and turning the others into warnings. For writing,
 * build_tag joins the items into one body, and framed puts it between a header and a footer that
 * differ in a single flag. key_problem holds the rules for keys in both directions: a bad key
 * costs a reader one item, but fails the whole write.
 */
#include "containers/ape/ape_tag.h"

#include <algorithm>
#include <array>

#include "containers/item_key.h"
#include "containers/text_encoding.h"

namespace sonitag::ape {

namespace {

constexpr std::string_view kPreamble = "APETAGEX";
constexpr size_t kMinKeyLength = 2;
constexpr size_t kMaxKeyLength = 255;
// Value length and flags, a key of two characters and its terminator.
constexpr size_t kSmallestItem = 4 + 4 + kMinKeyLength + 1;

// Keys that would make the tag look like another tag to a scanning reader.
constexpr std::array<std::string_view, 4> kIllegalKeys = {"ID3", "TAG", "OggS", "MP+"};

constexpr uint32_t kTypeMask = 0x3;  // bits 1 and 2 of the item flags, shifted down
constexpr uint32_t kReservedType = 3;

// What reading one item came to: the item, or the reason it was skipped with the reader past it.
struct ItemRead {
  std::optional<RawItem> item;
  std::optional<LibError> skipped;
};

ItemRead skip_item(std::string_view why) { return {std::nullopt, tag_error(why)}; }

// One item; fails where the item's own sizes say nothing of where the next item begins.
Result<ItemRead> parse_item(ByteReader& reader, bool v1) {
  auto value_length = reader.read_u32_le();
  auto flags = reader.read_u32_le();
  if (!value_length || !flags) return fail(tag_error("Found incomplete APE tag"));

  // The key ends at a zero byte within its longest length.
  ByteView rest = reader.rest();
  // One byte more than the longest key, so that a key of 255 bytes still has its terminator inside
  // the window.
  ByteView window = rest.first(std::min(rest.size(), kMaxKeyLength + 1));
  auto terminator = std::find(window.begin(), window.end(), uint8_t{0});
  if (terminator == window.end()) {
    // A full window of 256 bytes without a zero means that the key is too long; a shorter one
    // means that the tag ended inside the key.
    if (window.size() > kMaxKeyLength) return fail(tag_error("APE tag item key has an invalid length (< 2 || > 255)"));
    return fail(tag_error("Found incomplete APE tag"));
  }
  ByteView key_bytes = window.first(static_cast<size_t>(terminator - window.begin()));
  // Key and value are both consumed before their contents are judged, so that every skip below
  // leaves the reader at the next item.
  reader.skip(key_bytes.size() + 1);
  auto value = reader.take(*value_length);
  if (!value) return fail(LibError::of(LibErrorKind::bad_item_size));

  if (!is_valid_utf8(key_bytes)) return skip_item("APE tag item contains a non UTF-8 key");
  std::string key(text_of(key_bytes));
  if (auto problem = key_problem(key)) return skip_item(*problem);
  // APEv1 items are all text; their flags carry nothing.
  uint32_t type = v1 ? 0 : (*flags >> 1) & kTypeMask;
  // Item flags of 2 give type 1, binary; flags of 6 give type 3, which has no ValueType and must
  // not reach the cast below.
  if (type == kReservedType) return skip_item("APE tag item contains an invalid item type");
  RawItem item{std::move(key), static_cast<ValueType>(type), !v1 && (*flags & kReadOnly) != 0,
               Bytes(value->begin(), value->end())};
  if (item.type == ValueType::text && !is_valid_utf8(item.value))
    return skip_item("Failed to convert text item into a UTF-8 string");
  if (item.type == ValueType::locator && !is_valid_utf8(item.value))
    return skip_item("Failed to convert locator item into a UTF-8 string");
  return ItemRead{std::move(item), std::nullopt};
}

void put_header(ByteWriter& out, uint32_t size, uint32_t count, uint32_t flags) {
  out.put_text(kPreamble);
  out.put_u32_le(kVersion2);
  out.put_u32_le(size);
  out.put_u32_le(count);
  out.put_u32_le(flags);
  out.put_zeros(8);
}

// Header, items and footer.
Bytes framed(const Bytes& body, uint32_t count, bool read_only) {
  // The stored size covers the items and the footer but not the header: 100 bytes of items are
  // stored as 132, while the whole tag takes 164.
  uint32_t size = static_cast<uint32_t>(body.size() + kHeaderSize);
  uint32_t tag_flags = kHasHeader | (read_only ? kReadOnly : 0);
  Bytes tag;
  tag.reserve(body.size() + 2 * kHeaderSize);
  ByteWriter out(tag);
  put_header(out, size, count, tag_flags | kIsHeader);
  out.put_bytes(body);
  put_header(out, size, count, tag_flags);
  return tag;
}

}  // namespace

LibError tag_error(std::string_view description) {
  return LibError::decode(ContainerKind::ape, std::string(description));
}

// Skips the preamble without comparing it, so the caller has to match it first.
Result<TagHeader> parse_header(ByteView bytes) {
  ByteReader reader(bytes);
  reader.skip(kPreamble.size());
  TagHeader header;
  auto version = reader.read_u32_le();
  if (!version) return fail(tag_error("Unable to read APE tag version"));
  auto size = reader.read_u32_le();
  auto count = reader.read_u32_le();
  auto flags = reader.read_u32_le();
  if (!size || !count || !flags || !reader.skip(8)) return fail(tag_error("Found incomplete APE tag"));
  header.version = *version;
  header.size = *size;
  header.item_count = *count;
  header.flags = *flags;
  // item_bytes subtracts the footer from this size, and the unsigned result would wrap if the size
  // were below 32.
  if (header.has_footer() && header.size < kHeaderSize) return fail(tag_error("APE tag has an invalid size (< 32)"));
  return header;
}

// The smallest item takes 11 bytes, so 100 bytes can hold at most 9 items and a count of 10 fails.
Result<ParsedItems> parse_items(ByteView items, const TagHeader& header) {
  // A count that cannot fit is refused before any item is read.
  if (header.item_count > items.size() / kSmallestItem) return fail(tag_error("Found incomplete APE tag"));
  ParsedItems parsed;
  ByteReader reader(items);
  for (uint32_t i = 0; i < header.item_count; ++i) {
    // Taken before the item is read, so that a warning points at the item's start and not at where
    // reading stopped.
    const uint64_t at = reader.position();
    auto read = parse_item(reader, header.is_v1());
    if (!read.ok()) {
      parsed.warnings.push_back(warning_of(read.error(), at));
      break;
    }
    if (read->skipped) parsed.warnings.push_back(warning_of(*read->skipped, at));
    else parsed.items.push_back(std::move(*read->item));
  }
  return parsed;
}

std::optional<std::string_view> key_problem(std::string_view key) {
  if (key.size() < kMinKeyLength || key.size() > kMaxKeyLength)
    return "APE tag item key has an invalid length (< 2 || > 255)";
  // Bytes above 0x7E fail whether char is signed or not, so a key in valid UTF-8 outside ASCII is
  // refused here too.
  if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
    return "APE tag item key contains invalid characters";
  for (std::string_view illegal : kIllegalKeys) {
    if (equals_ignoring_ascii_case(key, illegal)) return "APE tag item contains an illegal key";
  }
  return std::nullopt;
}

Result<Bytes> build_tag(const std::vector<RawItem>& items, bool read_only) {
  if (items.empty()) return Bytes{};
  Bytes body;
  ByteWriter writer(body);
  for (const RawItem& item : items) {
    if (auto problem = key_problem(item.key)) return fail(LibError::encode(ContainerKind::ape, std::string(*problem)));
    if (item.value.size() > UINT32_MAX) return fail(LibError::oversized());
    writer.put_u32_le(static_cast<uint32_t>(item.value.size()));
    // The reverse of what parse_item unpacks: a read-only locator is stored as (2 << 1) | 1 = 5.
    writer.put_u32_le((static_cast<uint32_t>(item.type) << 1) | (item.read_only ? kReadOnly : 0));
    writer.put_text(item.key);
    writer.put_u8(0);
    writer.put_bytes(item.value);
  }
  // framed adds the footer's 32 bytes and narrows the sum to 32 bits, so the body has to leave
  // room for them.
  if (body.size() > UINT32_MAX - kHeaderSize || items.size() > UINT32_MAX) return fail(LibError::oversized());
  return framed(body, static_cast<uint32_t>(items.size()), read_only);
}

// The size field is 32, for the footer alone, and the tag is 64 bytes long.
Bytes build_empty_tag(bool read_only) { return framed({}, 0, read_only); }

}  // namespace sonitag::ape
