/*
 * Turns the items of a RIFF INFO list into a GenericTag and back. Reading walks the items once: a
 * damaged item becomes a warning on the tag, while a missing list type fails the call. Writing
 * gathers the items first and wraps them in a LIST chunk only if there are some. Both directions
 * use the same identifier check, so an unknown item that was read can be written back under its
 * own identifier.
 */
#include "containers/wav/riff_info.h"

#include <algorithm>
#include <limits>

#include "containers/iff/chunk_text.h"
#include "containers/iff/iff_chunks.h"

namespace sonitag::wav {

namespace {

constexpr size_t kIdSize = 4;

bool is_id_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}

bool is_item_id(std::string_view id) {
  return id.size() == kIdSize && std::all_of(id.begin(), id.end(), is_id_character);
}

// Writers that pad the list with zero bytes leave no item there.
bool only_zeros(ByteView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

LibError wav_error(const char* description) { return LibError::decode(ContainerKind::wav, description); }

// The identifier an item is written under, or nothing for items RIFF INFO has no place for.
Result<std::optional<std::string>> id_of(const TagItem& item) {
  if (item.key != ItemKey::unknown) {
    std::optional<std::string_view> native = native_key(item.key, TagFormat::riff_info);
    if (!native) return std::optional<std::string>();
    return std::optional<std::string>(std::string(*native));
  }
  if (!is_item_id(item.native_key)) {
    return fail(LibError::encode(ContainerKind::wav, "Invalid item key found in RIFF INFO"));
  }
  return std::optional<std::string>(item.native_key);
}

}  // namespace

Result<GenericTag> parse_info_list(ByteView list, uint64_t offset) {
  GenericTag tag(TagFormat::riff_info);
  ByteReader reader(list);
  if (!reader.skip(kIdSize)) return fail(wav_error("Invalid LIST chunk size"));
  // The header check is what lets the identifier and the size below be taken without a test. A
  // shorter remainder is dropped without a warning.
  while (reader.remaining() >= iff::kChunkHeaderSize && !only_zeros(reader.rest())) {
    const uint64_t at = offset + reader.position();
    std::string id(text_of(*reader.take(kIdSize)));
    uint32_t size = *reader.read_u32_le();
    std::optional<ByteView> value = reader.take(size);
    if (!value) {
      tag.warnings().push_back(warning_of(wav_error("Failed to read RIFF INFO item value"), at));
      break;
    }
    if (size & 1) reader.skip(1);  // the pad byte; the last item may lack it
    // Tested only after the value and its pad byte are consumed, so `continue` resumes at the next
    // item.
    if (!is_item_id(id)) {
      tag.warnings().push_back(warning_of(wav_error("RIFF INFO item key contains invalid characters"), at));
      continue;
    }

    TagItem item;
    item.key = item_key(TagFormat::riff_info, id);
    if (item.key == ItemKey::unknown) item.native_key = id;
    item.value = ItemValue::of_text(iff::text_of_chunk(*value));
    tag.push(std::move(item));
  }
  return tag;
}

Result<Bytes> build_info_list(const GenericTag& tag) {
  Bytes items;
  ByteWriter writer(items);
  for (const TagItem& item : tag.items()) {
    // Skipped before id_of runs, so a bad key on an item that is not written cannot fail the
    // build.
    if (item.value.type == ItemValue::Type::binary || item.value.text.empty()) continue;
    SONITAG_ASSIGN(std::optional<std::string> id, id_of(item));
    if (!id) continue;
    // The text and its terminating zero byte, plus a pad byte when that count is odd.
    writer.put_text(*id);
    writer.put_u32_le(static_cast<uint32_t>(item.value.text.size() + 1));
    writer.put_text(item.value.text);
    // "Rock" has size 5 and gets its terminator and a pad byte; "Blues" has size 6 and gets the
    // terminator alone.
    writer.put_zeros(item.value.text.size() % 2 == 0 ? 2 : 1);
  }
  if (items.empty()) return Bytes{};
  // The list type counts toward the chunk's 32-bit size, hence the 4 bytes held back. A text too
  // long for the cast above also ends here, as its bytes are in `items`.
  if (items.size() > std::numeric_limits<uint32_t>::max() - kIdSize) return fail(LibError::oversized());
  Bytes data;
  ByteWriter(data).put_text("INFO");
  data.insert(data.end(), items.begin(), items.end());
  Bytes list;
  iff::put_chunk(list, "LIST", data, false);
  return list;
}

}  // namespace sonitag::wav
