// MP4 atoms: their headers, a walk over the children of a range, and building new atoms.
// The walk reads only atom headers from the source, so media data is passed over by its size
// and never read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "containers/byte_source.h"
#include "containers/lib_error.h"

namespace sonitag::mp4 {

// Where one atom sits in its source.
struct Atom {
  uint32_t id = 0;       // the four identifier bytes, big-endian
  uint64_t offset = 0;   // of the header
  uint64_t header_size = 8;  // 16 when the size is stored in 64 bits
  uint64_t size = 0;     // header included; a size of 0 ("to the end") is resolved to the real size
  bool extended = false;
  bool size_to_end = false;  // stored with size 0

  uint64_t body_offset() const { return offset + header_size; }
  uint64_t body_size() const { return size - header_size; }
  uint64_t end() const { return offset + size; }
  bool is(std::string_view id_text) const;
};

// The identifier of a four-character text, such as "moov" or "\xA9nam".
constexpr uint32_t fourcc(std::string_view text) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i) value = (value << 8) | static_cast<uint8_t>(text[i]);
  return value;
}

// "MP4 Atom: <message>", the errors of damaged atom structure.
LibError bad_atom(std::string message);
// The error of a structure that claims more bytes than its parent holds.
LibError size_mismatch(uint64_t position, uint64_t limit);

// Walks the atoms of [begin, end) in a source, one header at a time. Fewer than 8 bytes left at
// the end of a range are padding (QuickTime ends some lists with four zero bytes) and end the walk.
class AtomCursor {
 public:
  enum class Overrun {
    refuse,    // an atom beyond the range is an error
    end_walk,  // an atom beyond the range ends the walk: the cut-off last atom of a file
  };

  AtomCursor(ByteSource& source, uint64_t begin, uint64_t end, Overrun overrun = Overrun::refuse)
      : source_(source), position_(begin), end_(end), overrun_(overrun) {}

  // The next atom, or nothing at the end of the range.
  Result<std::optional<Atom>> next();
  // Where the next atom's header is looked for.
  uint64_t position() const { return position_; }

 private:
  ByteSource& source_;
  uint64_t position_;
  uint64_t end_;
  Overrun overrun_;
};

// The first child of [begin, end) with identifier `id`, or nothing.
Result<std::optional<Atom>> find_child(ByteSource& source, uint64_t begin, uint64_t end, uint32_t id);
inline Result<std::optional<Atom>> find_child(ByteSource& source, const Atom& parent, uint32_t id) {
  return find_child(source, parent.body_offset(), parent.end(), id);
}

// The top-level "moov" atom of a file, or nothing.
Result<std::optional<Atom>> find_moov(ByteSource& source);

// Where the children of a "meta" atom begin: after its version and flags, except in the
// QuickTime layout, whose "meta" holds its children directly.
Result<uint64_t> meta_children_offset(ByteSource& source, const Atom& meta);

void append(Bytes& out, ByteView more);

// An atom with a 32-bit size; callers keep bodies far below 4 GiB.
Bytes make_atom(uint32_t id, ByteView body);
// An atom whose body starts with a version byte and three flag bytes, all zero.
Bytes make_full_atom(uint32_t id, ByteView body);

// Writes `size` into the size field of an atom whose header starts at `offset` of `bytes`,
// keeping the header's layout. Fails when a 32-bit size field cannot hold it.
Status store_atom_size(Bytes& bytes, size_t offset, const Atom& atom, uint64_t size);

}  // namespace sonitag::mp4
