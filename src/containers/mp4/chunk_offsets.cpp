#include "containers/mp4/chunk_offsets.h"

#include <optional>

#include "containers/mp4/atom.h"

namespace sonitag::mp4 {

namespace {

// Offsets in the tables are positions in the file as it was; those at or after `moved_from`
// point at data that moved by `delta`.
struct Shift {
  uint64_t moved_from;
  int64_t delta;

  std::optional<uint64_t> apply(uint64_t value, uint64_t max) const {
    if (value < moved_from) return value;
    if (delta >= 0) {
      uint64_t by = static_cast<uint64_t>(delta);
      if (value > max - by) return std::nullopt;
      return value + by;
    }
    uint64_t by = static_cast<uint64_t>(-(delta + 1)) + 1;
    if (value < by) return std::nullopt;
    return value - by;
  }
};

uint64_t load(const Bytes& bytes, size_t offset, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[offset + i];
  return value;
}

void store(Bytes& bytes, size_t offset, size_t width, uint64_t value) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// Shifts `count` fields of `width` bytes, the first at `first`, `stride` bytes apart.
Status shift_fields(Bytes& bytes, size_t first, uint64_t count, size_t stride, size_t width, Shift shift) {
  uint64_t max = width == 8 ? UINT64_MAX : UINT32_MAX;
  for (uint64_t i = 0; i < count; ++i) {
    size_t at = first + static_cast<size_t>(i) * stride;
    auto moved = shift.apply(load(bytes, at, width), max);
    if (!moved) return fail(LibError::oversized());
    store(bytes, at, width, *moved);
  }
  return {};
}

ByteView body_of(const Bytes& bytes, const Atom& atom) {
  return ByteView(bytes).subspan(static_cast<size_t>(atom.body_offset()), static_cast<size_t>(atom.body_size()));
}

// "stco" holds 32-bit offsets and "co64" 64-bit ones, after a version, flags and an entry count.
Status shift_table(Bytes& bytes, const Atom& table, Shift shift) {
  constexpr uint64_t kTableHeader = 8;
  bool wide = table.is("co64");
  uint64_t width = wide ? 8 : 4;
  ByteReader reader(body_of(bytes, table));
  if (!reader.skip(4)) return fail(size_mismatch(kTableHeader, table.body_size()));
  auto count = reader.read_u32_be();
  if (!count) return fail(size_mismatch(kTableHeader, table.body_size()));
  uint64_t needed = kTableHeader + *count * width;
  if (needed > table.body_size()) {
    if (wide && kTableHeader + uint64_t{*count} * 4 <= table.body_size())
      return fail(LibError::decode(ContainerKind::mp4, "Expected `co64` atom to be extended"));
    return fail(size_mismatch(needed, table.body_size()));
  }
  if (!wide && *count > 0 && table.body_size() == kTableHeader + uint64_t{*count} * 8)
    return fail(LibError::decode(ContainerKind::mp4, "Found an extended `stco` atom"));
  return shift_fields(bytes, static_cast<size_t>(table.body_offset() + kTableHeader), *count, width, width, shift);
}

// Calls `visit` for every child of `parent` with identifier `id`.
template <class Visit>
Status for_each_child(ByteSource& source, const Atom& parent, std::string_view id, Visit visit) {
  AtomCursor cursor(source, parent.body_offset(), parent.end());
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> atom, cursor.next());
    if (!atom) return {};
    if (atom->is(id)) SONITAG_TRY(visit(*atom));
  }
}

// A track's tables sit at trak > mdia > minf > stbl.
Status shift_track(Bytes& bytes, SpanSource& source, const Atom& trak, Shift shift) {
  std::optional<Atom> level = trak;
  for (std::string_view id : {"mdia", "minf", "stbl"}) {
    SONITAG_ASSIGN(level, find_child(source, *level, fourcc(id)));
    if (!level) return {};
  }
  for (std::string_view id : {"stco", "co64"}) {
    SONITAG_TRY(for_each_child(source, *level, id, [&](const Atom& table) { return shift_table(bytes, table, shift); }));
  }
  return {};
}

// A track fragment header with flag 0x000001 carries an absolute base data offset.
Status refuse_absolute_base(ByteSource& file, const Atom& tfhd) {
  if (tfhd.body_size() < 4) return fail(size_mismatch(4, tfhd.body_size()));
  SONITAG_ASSIGN(Bytes head, file.read_exact(tfhd.body_offset(), 4));
  ByteReader reader(head);
  reader.skip(1);
  auto flags = reader.read_u24_be();
  if (*flags & 0x000001) return fail(LibError::decode(ContainerKind::mp4, "Found an extended `tfhd` atom"));
  return {};
}

// "tfra": per entry a time and a fragment offset (64-bit each in version 1, else 32-bit), then
// three numbers whose byte widths the header gives.
Status shift_random_access(Bytes& bytes, const Atom& tfra, Shift shift) {
  ByteReader reader(body_of(bytes, tfra));
  auto version = reader.read_u8();
  bool header_read = version && reader.skip(3 + 4);
  auto lengths = header_read ? reader.read_u32_be() : std::nullopt;
  auto count = lengths ? reader.read_u32_be() : std::nullopt;
  if (!count) return fail(size_mismatch(16, tfra.body_size()));
  uint64_t width = *version == 1 ? 8 : 4;
  uint64_t stride = 2 * width + ((*lengths >> 4) & 3) + ((*lengths >> 2) & 3) + (*lengths & 3) + 3;
  if (*count * stride > reader.remaining()) return fail(size_mismatch(reader.position() + *count * stride, tfra.body_size()));
  size_t first = static_cast<size_t>(tfra.body_offset() + reader.position() + width);
  return shift_fields(bytes, first, *count, static_cast<size_t>(stride), static_cast<size_t>(width), shift);
}

}  // namespace

Status shift_chunk_offsets(Bytes& moov_bytes, uint64_t moved_from, int64_t delta) {
  SpanSource source(moov_bytes);
  AtomCursor top(source, 0, moov_bytes.size());
  SONITAG_ASSIGN(std::optional<Atom> moov, top.next());
  if (!moov) return {};
  Shift shift{moved_from, delta};
  return for_each_child(source, *moov, "trak",
                        [&](const Atom& trak) { return shift_track(moov_bytes, source, trak, shift); });
}

Result<std::vector<ShiftedAtom>> shift_fragment_offsets(ByteSource& file, uint64_t begin, uint64_t moved_from,
                                                        int64_t delta) {
  Shift shift{moved_from, delta};
  std::vector<ShiftedAtom> shifted;
  AtomCursor cursor(file, begin, file.size(), AtomCursor::Overrun::end_walk);
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> atom, cursor.next());
    if (!atom) return shifted;
    if (atom->is("moof")) {
      SONITAG_TRY(for_each_child(file, *atom, "traf", [&](const Atom& traf) {
        return for_each_child(file, traf, "tfhd", [&](const Atom& tfhd) { return refuse_absolute_base(file, tfhd); });
      }));
    } else if (atom->is("mfra")) {
      // The random access index is small: it is rebuilt whole, its atoms found again in the copy.
      SONITAG_ASSIGN(Bytes bytes, file.read_exact(atom->offset, static_cast<size_t>(atom->size)));
      SpanSource copy(bytes);
      Atom mfra = *atom;
      mfra.offset = 0;
      SONITAG_TRY(for_each_child(copy, mfra, "tfra", [&](const Atom& tfra) { return shift_random_access(bytes, tfra, shift); }));
      shifted.push_back({atom->offset, atom->size, std::move(bytes)});
    }
  }
}

}  // namespace sonitag::mp4
