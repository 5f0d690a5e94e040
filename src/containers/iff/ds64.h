// RF64 and BW64: RIFF WAVE files that may outgrow 32-bit sizes. Their first chunk, "ds64", holds
// the 64-bit sizes of the container and of the "data" chunk, the sample count and a table of the
// sizes of other chunks; a 32-bit size of 0xFFFFFFFF says to look there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/byte_source.h"
#include "containers/container_kind.h"

namespace sonitag::iff {

inline constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;

struct Ds64 {
  uint64_t fields_offset = 0;  // where the fields begin in the file (the chunk's data)
  uint64_t container_size = 0;
  uint64_t sound_size = 0;
  uint64_t sample_count = 0;
  struct Entry {
    std::string id;
    uint64_t size;
  };
  std::vector<Entry> table;

  // The 64-bit size of the chunk `id`, for a chunk whose 32-bit size is kSizeInDs64.
  std::optional<uint64_t> size_of(std::string_view id, std::string_view sound_chunk) const;
};

// The chunk's data: the container's size, the sound chunk's size, the sample count, the table's
// length; a save rewrites the first two.
inline constexpr uint64_t kDs64SoundSizeAt = 8;
inline constexpr uint64_t kDs64FieldsSize = 3 * 8 + 4;

// The "ds64" chunk that must follow the 12-byte container header of an RF64 or BW64 file.
Result<Ds64> read_ds64(ByteSource& source, ContainerKind kind);

}  // namespace sonitag::iff
