#include "containers/iff/ds64.h"

#include <algorithm>

#include "containers/bytes.h"

namespace sonitag::iff {

namespace {

constexpr uint64_t kDs64At = 12;
// Each entry of the table is an identifier and a size. Only chunks over 4 GiB need one: a few.
constexpr uint64_t kEntrySize = 4 + 8;
constexpr uint64_t kMostEntries = 256;

}  // namespace

std::optional<uint64_t> Ds64::size_of(std::string_view id, std::string_view sound_chunk) const {
  if (id == sound_chunk) return sound_size;
  for (const Entry& entry : table) {
    if (entry.id == id) return entry.size;
  }
  return std::nullopt;
}

Result<Ds64> read_ds64(ByteSource& source, ContainerKind kind) {
  auto missing = [kind] { return fail(LibError::decode(kind, "RF64 file has no valid \"ds64\" chunk")); };
  if (source.size() < kDs64At + 8 + kDs64FieldsSize) return missing();
  SONITAG_ASSIGN(Bytes head, source.read_exact(kDs64At, 8 + kDs64FieldsSize));
  ByteReader reader(head);
  auto id = reader.take(4);
  auto chunk_size = reader.read_u32_le();
  if (!id || !starts_with(*id, "ds64") || !chunk_size || *chunk_size < kDs64FieldsSize) return missing();
  Ds64 ds64;
  ds64.fields_offset = kDs64At + 8;
  ds64.container_size = *reader.read_u64_le();
  ds64.sound_size = *reader.read_u64_le();
  ds64.sample_count = *reader.read_u64_le();
  uint32_t entries = *reader.read_u32_le();
  // Only the entries that lie in the chunk, and in the file, are read.
  uint64_t room = std::min<uint64_t>(*chunk_size, source.size() - ds64.fields_offset) - kDs64FieldsSize;
  uint64_t count = std::min({uint64_t{entries}, room / kEntrySize, kMostEntries});
  if (count == 0) return ds64;
  SONITAG_ASSIGN(Bytes table, source.read_exact(ds64.fields_offset + kDs64FieldsSize, static_cast<size_t>(count * kEntrySize)));
  ByteReader rows(table);
  for (uint64_t i = 0; i < count; ++i) {
    std::string entry_id(text_of(*rows.take(4)));
    ds64.table.push_back({std::move(entry_id), *rows.read_u64_le()});
  }
  return ds64;
}

}  // namespace sonitag::iff
