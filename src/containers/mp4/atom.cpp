/*
 * Walks MP4 atoms by their headers, and builds or resizes atoms in memory. AtomCursor::next() does
 * the parsing and steps from header to header by size; find_child() and find_moov() loop over it
 * and differ in how they take an atom that overruns the range. An atom it returns lies wholly
 * inside that range and is at least as long as its header, which the offset methods of Atom rely
 * on.
 */
#include "containers/mp4/atom.h"

#include <algorithm>
#include <string>

namespace sonitag::mp4 {

namespace {

constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kExtendedHeaderSize = 16;

}  // namespace

bool Atom::is(std::string_view id_text) const { return id == fourcc(id_text); }

LibError bad_atom(std::string message) { return LibError::with_message(LibErrorKind::bad_atom, std::move(message)); }

LibError size_mismatch(uint64_t position, uint64_t limit) {
  return LibError::decode(ContainerKind::mp4, "uncaught size mismatch, reader position: " + std::to_string(position) +
                                                  " (expected <= " + std::to_string(limit) + ")");
}

Result<std::optional<Atom>> AtomCursor::next() {
  if (position_ >= end_ || end_ - position_ < kHeaderSize) return std::optional<Atom>();
  uint64_t left = end_ - position_;
  // Asks for 16 bytes where the range has them, so that a 64-bit size comes with the same read.
  SONITAG_ASSIGN(Bytes header, source_.read_at(position_, static_cast<size_t>(std::min(left, kExtendedHeaderSize))));
  if (header.size() < kHeaderSize) return std::optional<Atom>();  // the source ends before the range

  ByteReader reader(header);
  Atom atom;
  atom.offset = position_;
  uint32_t size32 = *reader.read_u32_be();
  atom.id = *reader.read_u32_be();
  // A stored 1 means that a 64-bit size follows the identifier, and 0 that the atom fills the rest
  // of the range. Sizes 2 to 7 could not even cover the header.
  if (size32 == 1) {
    auto size64 = reader.read_u64_be();
    if (!size64) return fail(size_mismatch(position_ + kExtendedHeaderSize, end_));
    // This form of header takes 16 bytes itself; a smaller size would make body_size() wrap.
    if (*size64 < kExtendedHeaderSize) return fail(bad_atom("Found an invalid length (< 8)"));
    atom.extended = true;
    atom.header_size = kExtendedHeaderSize;
    atom.size = *size64;
  } else if (size32 == 0) {
    atom.size_to_end = true;
    atom.size = left;
  } else if (size32 < kHeaderSize) {
    return fail(bad_atom("Found an invalid length (< 8)"));
  } else {
    atom.size = size32;
  }

  // An atom at 100 of size 50 in a range ending at 120 has only 20 bytes left; when refused, it is
  // reported as position 150 with limit 120.
  if (atom.size > left) {
    if (overrun_ == Overrun::refuse) {
      // A 64-bit size can take the position past what 64 bits hold; the text then shows the most.
      uint64_t reached = atom.size > UINT64_MAX - position_ ? UINT64_MAX : position_ + atom.size;
      return fail(size_mismatch(reached, end_));
    }
    // Later calls then find the range used up and give nothing again.
    position_ = end_;
    return std::optional<Atom>();
  }
  // The size is at least 8 here, so the walk always moves on and must end.
  position_ += atom.size;
  return std::optional(atom);
}

Result<std::optional<Atom>> find_child(ByteSource& source, uint64_t begin, uint64_t end, uint32_t id) {
  AtomCursor cursor(source, begin, end);
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> atom, cursor.next());
    if (!atom || atom->id == id) return atom;
  }
}

Result<std::optional<Atom>> find_moov(ByteSource& source) {
  // A file cut off inside its last atom (often the media data) still has what came before it.
  AtomCursor cursor(source, 0, source.size(), AtomCursor::Overrun::end_walk);
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> atom, cursor.next());
    if (!atom || atom->is("moov")) return atom;
  }
}

Result<uint64_t> meta_children_offset(ByteSource& source, const Atom& meta) {
  constexpr uint64_t kVersionAndFlags = 4;
  if (meta.body_size() < kVersionAndFlags) return fail(size_mismatch(meta.body_offset() + kVersionAndFlags, meta.end()));
  if (meta.body_size() >= kHeaderSize) {
    SONITAG_ASSIGN(Bytes start, source.read_exact(meta.body_offset(), kHeaderSize));
    // Without version and flags, the first child's header opens the body and its identifier is at
    // byte 4. With them, byte 4 starts that child's size instead.
    if (equals_at(start, 4, "hdlr")) return meta.body_offset();
  }
  return meta.body_offset() + kVersionAndFlags;
}

void append(Bytes& out, ByteView more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes make_atom(uint32_t id, ByteView body) {
  Bytes out;
  out.reserve(kHeaderSize + body.size());
  ByteWriter writer(out);
  writer.put_u32_be(static_cast<uint32_t>(kHeaderSize + body.size()));
  writer.put_u32_be(id);
  writer.put_bytes(body);
  return out;
}

Bytes make_full_atom(uint32_t id, ByteView body) {
  constexpr uint64_t kVersionAndFlags = 4;
  Bytes out;
  out.reserve(kHeaderSize + kVersionAndFlags + body.size());
  ByteWriter writer(out);
  // The size counts the version and flags too: a body of 10 bytes gives 8 + 4 + 10 = 22.
  writer.put_u32_be(static_cast<uint32_t>(kHeaderSize + kVersionAndFlags + body.size()));
  writer.put_u32_be(id);
  writer.put_u32_be(0);
  writer.put_bytes(body);
  return out;
}

Status store_atom_size(Bytes& bytes, size_t offset, const Atom& atom, uint64_t size) {
  if (atom.extended) {
    // Highest byte first, after the 32-bit field and identifier, which stay as they are.
    for (size_t i = 0; i < 8; ++i) bytes[offset + 8 + i] = static_cast<uint8_t>(size >> (8 * (7 - i)));
    return {};
  }
  // The header is not widened, as that would shift all that follows; on failure `bytes` is
  // unchanged.
  if (size > UINT32_MAX) return fail(LibError::oversized());
  patch_u32(bytes, offset, static_cast<uint32_t>(size), true);
  return {};
}

}  // namespace sonitag::mp4
