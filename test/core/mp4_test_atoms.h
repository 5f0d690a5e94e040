// MP4 files built atom by atom for the MP4 tests, and an independent look at their chunk offsets.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "containers/bytes.h"
#include "containers/mp4/mp4_file.h"
#include "saved_bytes.h"
#include "test_support.h"

namespace sonitag::test {

inline Bytes atom(std::string_view id, const Bytes& body = {}) {
  Bytes out;
  out.reserve(8 + body.size());
  ByteWriter writer(out);
  writer.put_u32_be(static_cast<uint32_t>(8 + body.size()));
  writer.put_text(id);
  writer.put_bytes(body);
  return out;
}

inline Bytes full_atom(std::string_view id, const Bytes& body = {}) { return atom(id, bytes_of({0, 0, 0, 0}, body)); }

inline Bytes data_atom(uint32_t type, const Bytes& payload) {
  Bytes body;
  ByteWriter writer(body);
  writer.put_u32_be(type);
  writer.put_u32_be(0);
  writer.put_bytes(payload);
  return atom("data", body);
}

inline Bytes text_item(std::string_view id, std::string_view text) { return atom(id, data_atom(1, bytes_of(text))); }

inline Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The handler atom that the writer puts into a "meta" atom it creates.
inline Bytes item_list_handler() {
  return atom("hdlr", bytes_of({0, 0, 0, 0, 0, 0, 0, 0}, "mdirappl", repeated(9, 0)));
}

// Media bytes that no two chunks share, so that an offset pointing elsewhere shows.
inline Bytes media_bytes(size_t chunks, size_t chunk_size) {
  Bytes media(chunks * chunk_size);
  for (size_t i = 0; i < media.size(); ++i) media[i] = static_cast<uint8_t>(i * 7 + i / chunk_size);
  return media;
}

inline Result<std::vector<GenericTag>> read_mp4(const Bytes& file) {
  SpanSource source(file);
  return test::read_tags(source, ContainerKind::mp4);
}

struct Mp4Layout {
  bool moov_first = true;  // "moov" before "mdat", as a fast-start file
  bool wide_offsets = false;  // "co64" instead of "stco"
  size_t chunks = 3;
  size_t chunk_size = 24;
};

// ftyp, then moov and mdat in the order of the layout. `udta` is the moov's last child (nothing
// when empty). The one track's chunk offsets point at the chunks of the mdat.
inline Bytes mp4_file(const Bytes& udta, Mp4Layout layout = {}) {
  Bytes ftyp = atom("ftyp", bytes_of("M4A ", {0, 0, 2, 0}, "M4A isom"));
  Bytes media = media_bytes(layout.chunks, layout.chunk_size);
  Bytes mdat = atom("mdat", media);
  auto moov_with = [&](uint64_t first_chunk) {
    Bytes table;
    ByteWriter writer(table);
    writer.put_u32_be(0);
    writer.put_u32_be(static_cast<uint32_t>(layout.chunks));
    for (size_t i = 0; i < layout.chunks; ++i) {
      uint64_t offset = first_chunk + i * layout.chunk_size;
      if (layout.wide_offsets) writer.put_u64_be(offset);
      else writer.put_u32_be(static_cast<uint32_t>(offset));
    }
    Bytes stbl = atom("stbl", atom(layout.wide_offsets ? "co64" : "stco", table));
    Bytes trak = atom("trak", atom("mdia", atom("minf", stbl)));
    return atom("moov", joined({full_atom("mvhd", repeated(96, 0)), trak, udta}));
  };
  size_t moov_size = moov_with(0).size();
  if (layout.moov_first) {
    return joined({ftyp, moov_with(ftyp.size() + moov_size + 8), mdat});
  }
  return joined({ftyp, mdat, moov_with(ftyp.size() + 8)});
}

inline Bytes udta_with_items(const Bytes& items) {
  return atom("udta", full_atom("meta", joined({item_list_handler(), atom("ilst", items)})));
}

// The chunk offsets of a file, found without the library: the first "stco" or "co64" table.
inline std::vector<uint64_t> chunk_offsets(const Bytes& file) {
  for (size_t i = 4; i + 12 <= file.size(); ++i) {
    bool wide = equals_at(file, i, "co64");
    if (!wide && !equals_at(file, i, "stco")) continue;
    ByteReader reader(ByteView(file).subspan(i + 8));
    uint32_t count = *reader.read_u32_be();
    std::vector<uint64_t> offsets;
    for (uint32_t n = 0; n < count; ++n) offsets.push_back(wide ? *reader.read_u64_be() : *reader.read_u32_be());
    return offsets;
  }
  return {};
}

// The bytes each chunk offset points at, `length` bytes per chunk.
inline std::vector<Bytes> chunks_at_offsets(const Bytes& file, size_t length) {
  std::vector<Bytes> chunks;
  for (uint64_t offset : chunk_offsets(file)) {
    if (offset + length > file.size()) {
      chunks.emplace_back();
      continue;
    }
    auto begin = file.begin() + static_cast<std::ptrdiff_t>(offset);
    chunks.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(length));
  }
  return chunks;
}

}  // namespace sonitag::test
