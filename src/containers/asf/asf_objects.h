// The objects of an ASF file's header: the Header Object's children, and those of its Header
// Extension Object, each checked against the header and the file before anything is read of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "containers/asf/asf_guids.h"
#include "containers/byte_source.h"

namespace sonitag::asf {

inline constexpr size_t kObjectHeaderSize = 24;       // GUID and 64-bit size
inline constexpr size_t kHeaderObjectSize = 30;       // and the count of children, two reserved bytes
inline constexpr size_t kExtensionPreambleSize = 46;  // and a GUID, a 16-bit field and the data size
// More children than any writer makes: a count past it is damage, and the walk stops there.
inline constexpr size_t kMaxObjects = 4096;

inline void put_u64_le(ByteWriter& writer, uint64_t value) {
  writer.put_u32_le(static_cast<uint32_t>(value));
  writer.put_u32_le(static_cast<uint32_t>(value >> 32));
}

struct Object {
  ObjectId id = ObjectId::unknown;
  uint64_t offset = 0;  // in the file
  uint64_t size = 0;    // the whole object, its 24-byte header included
  uint64_t end() const { return offset + size; }
  uint64_t body_offset() const { return offset + kObjectHeaderSize; }
};

struct HeaderLayout {
  uint64_t size = 0;              // the Header Object, from the start of the file
  std::vector<Object> children;   // in file order
  std::optional<Object> extension;
  std::vector<Object> extension_children;

  const Object* first(ObjectId id) const;
  // Every object of `id`, the header's children first, then the extension's.
  std::vector<Object> all(ObjectId id) const;
};

// The header of an ASF file: the Header Object at its start and the objects in it. Fails when the
// file does not start with one whose size fits the file; children whose sizes lead past their
// parent end the walk there.
Result<HeaderLayout> read_header(ByteSource& file);

}  // namespace sonitag::asf
