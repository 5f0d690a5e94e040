// The item list read from moov > udta > meta > ilst, and saved there with the sizes of every atom
// around it and the offsets into the media data that move with it.
#include "containers/mp4/mp4_file.h"

#include "containers/mp4/chunk_offsets.h"
#include "containers/mp4/ilst_reader.h"
#include "containers/mp4/ilst_writer.h"
#include "containers/mp4/item_list_path.h"
#include "containers/property_support.h"

namespace sonitag::mp4 {

namespace {

// The handler of a "meta" atom that holds an item list: 33 bytes, handler type "mdir", "appl"
// in the first reserved field, and an empty name.
Bytes item_list_handler() {
  Bytes body;
  ByteWriter writer(body);
  writer.put_u32_be(0);  // pre-defined
  writer.put_text("mdir");
  writer.put_text("appl");
  writer.put_u64_be(0);  // reserved
  writer.put_u8(0);  // the empty name
  return make_full_atom(fourcc("hdlr"), body);
}

// The new list inside the "meta" and "udta" atoms that the path lacks.
Bytes with_missing_levels(const ItemListPath& path, Bytes atom) {
  if (!path.meta) {
    Bytes body = item_list_handler();
    append(body, atom);
    atom = make_full_atom(fourcc("meta"), body);
  }
  if (!path.udta) atom = make_atom(fourcc("udta"), atom);
  return atom;
}

// A reader looking for the list stops where it stands; once the list is removed, it walks on over
// the atoms after it, so those must walk cleanly, or the saved file would no longer read.
Status check_atoms_after(ByteSource& source, const Atom& ilst, const Atom& meta) {
  AtomCursor rest(source, ilst.end(), meta.end());
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> atom, rest.next());
    if (!atom) return {};
  }
}

// The "moov" atom with its item list replaced, removed or added, and the size of every atom
// around it updated.
// An empty `ilst` stores nothing.
Result<Bytes> rebuilt_moov(ByteSource& file, const ItemListPath& path, const Bytes& ilst) {
  const Atom& moov = path.moov;
  SONITAG_ASSIGN(Bytes rebuilt, file.read_exact(moov.offset, static_cast<size_t>(moov.size)));
  uint64_t at = 0, removed = 0;
  Bytes inserted;
  if (path.ilst) {
    at = path.ilst->offset;
    removed = path.ilst->size;
    inserted = ilst;
  } else if (!ilst.empty()) {
    at = path.insert_at;
    inserted = with_missing_levels(path, ilst);
  } else {
    return rebuilt;  // nothing stored, nothing to store
  }
  // Later lists go first, from the last one back, so that the offsets before them hold.
  uint64_t shrunk_by = removed;
  for (auto later = path.later_ilsts.rbegin(); later != path.later_ilsts.rend(); ++later) {
    rebuilt = splice(rebuilt, static_cast<size_t>(later->offset - moov.offset), static_cast<size_t>(later->size), {});
    shrunk_by += later->size;
  }
  rebuilt = splice(rebuilt, static_cast<size_t>(at - moov.offset), static_cast<size_t>(removed), inserted);
  uint64_t grown_by = inserted.size();
  for (const std::optional<Atom>& level : {std::optional(moov), path.udta, path.meta}) {
    if (!level) continue;
    SONITAG_TRY(store_atom_size(rebuilt, static_cast<size_t>(level->offset - moov.offset), *level,
                                level->size + grown_by - shrunk_by));
  }
  return rebuilt;
}

}  // namespace

Result<FileRead> read(ByteSource& source, const ReadRequest& request) {
  if (!request.tags) {
    // Properties alone: top-level atoms that do not walk leave the fields absent.
    SONITAG_ASSIGN(std::optional<std::optional<Atom>> moov, unless_damaged(find_moov(source)));
    if (!moov || !*moov) return FileRead{};
    return properties_alone(read_properties(source, **moov));
  }
  SONITAG_ASSIGN(std::optional<Atom> moov, find_moov(source));
  if (!moov) return fail(LibError::decode(ContainerKind::mp4, "No \"moov\" atom found"));
  FileRead read;
  SONITAG_ASSIGN(ItemListPath path, locate_item_list(source, *moov));
  if (path.ilst) {
    // The walk has checked the list against its parents and the file, so this is no blind
    // allocation.
    SONITAG_ASSIGN(Lent body, source.lend(path.ilst->body_offset(), static_cast<size_t>(path.ilst->body_size())));
    read.tags.push_back(parse_ilst(body.bytes(), request.reading, path.ilst->body_offset()));
  }
  if (request.properties) {
    SONITAG_ASSIGN(read.audio, read_properties(source, *moov));
  }
  return read;
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file) {
  SONITAG_ASSIGN(std::optional<Atom> moov, find_moov(file));
  if (!moov) return fail(LibError::decode(ContainerKind::mp4, "Could not find \"moov\" atom in target file"));
  SONITAG_ASSIGN(ItemListPath path, locate_item_list(file, *moov));
  SONITAG_ASSIGN(Bytes ilst, build_ilst(tag));
  if (path.ilst && ilst.empty()) SONITAG_TRY(check_atoms_after(file, *path.ilst, *path.meta));
  SONITAG_ASSIGN(Bytes moov_bytes, rebuilt_moov(file, path, ilst));

  int64_t delta = static_cast<int64_t>(moov_bytes.size()) - static_cast<int64_t>(moov->size);
  std::vector<ShiftedAtom> shifted;
  if (delta != 0) {
    SONITAG_TRY(shift_chunk_offsets(moov_bytes, moov->end(), delta));
    // Whatever follows the "moov" atom moves with it.
    SONITAG_ASSIGN(shifted, shift_fragment_offsets(file, moov->end(), moov->end(), delta));
  }
  Edit edit(file.size());
  edit.keep(0, moov->offset);
  edit.add(std::move(moov_bytes));
  uint64_t position = moov->end();
  for (ShiftedAtom& atom : shifted) {
    edit.keep(position, atom.offset - position);
    edit.add(std::move(atom.bytes));
    position = atom.offset + atom.size;
  }
  edit.keep_rest(position);
  return edit;
}

}  // namespace sonitag::mp4
