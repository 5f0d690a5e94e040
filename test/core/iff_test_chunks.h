// Byte layouts of WAV and AIFF files built in tests: chunks, containers and their audio.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "containers/generic_tag.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"
#include "containers/aiff/aiff_file.h"
#include "containers/iff/iff_chunks.h"
#include "containers/wav/wav_file.h"
#include "test_support.h"

namespace sonitag::test {

// A chunk with the size it declares; `pad` adds the pad byte of an odd size.
inline Bytes chunk(std::string_view id, const Bytes& data, bool big_endian, std::optional<uint32_t> size = {},
                   bool pad = true) {
  Bytes out = bytes_of(id);
  ByteWriter writer(out);
  uint32_t declared = size.value_or(static_cast<uint32_t>(data.size()));
  big_endian ? writer.put_u32_be(declared) : writer.put_u32_le(declared);
  writer.put_bytes(data);
  if (pad && (data.size() & 1)) writer.put_u8(0);
  return out;
}
inline Bytes le_chunk(std::string_view id, const Bytes& data) { return chunk(id, data, false); }
inline Bytes be_chunk(std::string_view id, const Bytes& data) { return chunk(id, data, true); }

inline Bytes container(std::string_view magic, std::string_view type, const std::vector<Bytes>& chunks,
                       bool big_endian, std::optional<uint32_t> size = {}) {
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out = bytes_of(magic);
  ByteWriter writer(out);
  uint32_t declared = size.value_or(static_cast<uint32_t>(body.size() + 4));
  big_endian ? writer.put_u32_be(declared) : writer.put_u32_le(declared);
  writer.put_text(type);
  writer.put_bytes(body);
  return out;
}

// Audio that no tag writer may move or change: a counting pattern.
inline Bytes audio(size_t size) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + 1);
  return out;
}

inline Bytes fmt_chunk() { return le_chunk("fmt ", bytes_of({1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0})); }
inline Bytes data_chunk(size_t size = 64) { return le_chunk("data", audio(size)); }
inline Bytes wav(const std::vector<Bytes>& chunks, std::optional<uint32_t> size = {}) {
  return container("RIFF", "WAVE", chunks, false, size);
}

inline Bytes comm_chunk() { return be_chunk("COMM", bytes_of({0, 1, 0, 0, 0, 32, 0, 16, 0x40, 0x0B, 0xFA}, repeated(7, 0))); }
inline Bytes ssnd_chunk(size_t size = 64) { return be_chunk("SSND", bytes_of(repeated(8, 0), audio(size))); }
inline Bytes aiff(const std::vector<Bytes>& chunks, std::string_view type = "AIFF", std::optional<uint32_t> size = {}) {
  return container("FORM", type, chunks, true, size);
}

// The data of the first chunk of `id`, read back through the chunk walk.
inline std::optional<Bytes> chunk_data(const Bytes& file, const iff::Form& form, std::string_view id) {
  SpanSource source(file);
  auto layout = iff::read_layout(source, form);
  if (!layout.ok()) return std::nullopt;
  const iff::Chunk* found = layout->first(id);
  if (!found) return std::nullopt;
  return *iff::read_data(source, *found);
}

// The identifiers of the chunks, in file order.
inline std::vector<std::string> chunk_ids(const Bytes& file, const iff::Form& form) {
  SpanSource source(file);
  std::vector<std::string> ids;
  auto layout = iff::read_layout(source, form);
  if (layout.ok()) {
    for (const iff::Chunk& c : layout->chunks) ids.push_back(c.id);
  }
  return ids;
}

// The offset of the first occurrence of `needle`, or npos.
inline size_t find_bytes(const Bytes& haystack, const Bytes& needle) {
  auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
  return it == haystack.end() ? std::string::npos : static_cast<size_t>(it - haystack.begin());
}

inline uint32_t u32_at(const Bytes& bytes, size_t offset, bool big_endian) {
  ByteReader reader(ByteView(bytes).subspan(offset, 4));
  return *(big_endian ? reader.read_u32_be() : reader.read_u32_le());
}

// An ID3v2 tag holding a title, as the ID3v2 module builds it.
inline Bytes id3_tag_bytes(std::string_view title) {
  GenericTag tag(TagFormat::id3v2);
  tag.push(TagItem::of_text(ItemKey::track_title, std::string(title)));
  return *id3v2::build_tag(tag);
}

// An item of a native key the field mapping does not know.
inline TagItem unknown_item(std::string native, ItemValue value) {
  TagItem item;
  item.native_key = std::move(native);
  item.value = std::move(value);
  return item;
}

// An item of a tag, compared whole: key, native key of an unknown item, text or bytes.
struct Item {
  ItemKey key;
  std::string native;
  std::string text;
  Bytes bytes = {};
  bool operator==(const Item&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << "{" << static_cast<int>(item.key) << " " << item.native << " \"" << item.text << "\" "
             << item.bytes.size() << " bytes}";
}

inline std::vector<Item> items_of(const GenericTag& tag) {
  std::vector<Item> out;
  for (const TagItem& item : tag.items()) out.push_back({item.key, item.native_key, item.value.text, item.value.bytes});
  return out;
}

}  // namespace sonitag::test
