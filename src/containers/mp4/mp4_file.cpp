// The item list read from moov > udta > meta > ilst, and saved there with the sizes of every atom
// around it and the offsets into the media data that move with it.
#include "containers/mp4/mp4_file.h"

#include "containers/mp4/chunk_offsets.h"
#include "containers/mp4/ilst_reader.h"
#include "containers/mp4/ilst_writer.h"
#include "containers/mp4/item_atom.h"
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

// The free space right after the item list among the children of its "meta" atom: "free" and
// "skip" atoms, which a list that grows may take and one that shrinks leaves.
uint64_t free_after(ByteSource& file, const Atom& ilst, const Atom& meta) {
  AtomCursor cursor(file, ilst.end(), meta.end());
  uint64_t end = ilst.end();
  while (true) {
    auto atom = cursor.next();
    if (!atom.ok() || !*atom || !((*atom)->is("free") || (*atom)->is("skip")) || (*atom)->size_to_end) break;
    end = (*atom)->end();
  }
  return end - ilst.end();
}

Bytes free_atom(uint64_t body_size) { return make_atom(fourcc("free"), Bytes(static_cast<size_t>(body_size), 0)); }

// The "moov" atom with its item list replaced, removed or added, and the size of every atom
// around it updated. `removed`: the bytes at the list that go, the list and the free space taken
// with it.
// An empty `ilst` stores nothing.
Result<Bytes> rebuilt_moov(ByteSource& file, const ItemListPath& path, const Bytes& ilst, uint64_t removed) {
  const Atom& moov = path.moov;
  SONITAG_ASSIGN(Bytes rebuilt, file.read_exact(moov.offset, static_cast<size_t>(moov.size)));
  uint64_t at = 0;
  Bytes inserted;
  if (path.ilst) {
    at = path.ilst->offset;
    inserted = ilst;
  } else if (!ilst.empty()) {
    at = path.insert_at;
    removed = 0;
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

// The new item list; with the stored forms kept, the atoms of the old list that the tag keeps whole
// go in as they were.
// Under Padding::reuse the covers come first, the items after them, next to the free space.
Result<Bytes> new_ilst(const GenericTag& tag, ByteSource& file, const ItemListPath& path, const SaveOptions& options) {
  const bool covers_first = options.padding == Padding::reuse;
  if (!options.stored_forms || !path.ilst) return build_ilst(tag, nullptr, covers_first);
  SONITAG_ASSIGN(Lent body, file.lend(path.ilst->body_offset(), static_cast<size_t>(path.ilst->body_size())));
  auto children = children_of(body.bytes());
  if (!children.ok()) return build_ilst(tag, nullptr, covers_first);
  std::vector<ByteView> atoms;
  for (const auto& [atom, atom_body] : *children) {
    // An atom stored with size 0 runs to the end of the list: written as it was, it would take
    // in the atoms after it.
    if (atom.size_to_end) return build_ilst(tag, nullptr, covers_first);
    atoms.push_back(body.bytes().subspan(static_cast<size_t>(atom.offset), static_cast<size_t>(atom.size)));
  }
  return build_ilst(tag, &atoms, covers_first);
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

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
  SONITAG_ASSIGN(std::optional<Atom> moov, find_moov(file));
  if (!moov) return fail(LibError::decode(ContainerKind::mp4, "Could not find \"moov\" atom in target file"));
  SONITAG_ASSIGN(ItemListPath path, locate_item_list(file, *moov));
  SONITAG_ASSIGN(Bytes ilst, new_ilst(tag, file, path, options));
  if (path.ilst && ilst.empty()) SONITAG_TRY(check_atoms_after(file, *path.ilst, *path.meta));
  uint64_t removed = path.ilst ? path.ilst->size : 0;
  if (options.padding == Padding::reuse && (path.ilst || !ilst.empty())) {
    // The list and the free space after it are its room. A list that fits is written there, the
    // rest of the room a "free" atom, and nothing else of the file moves; else it is laid out with
    // new room after it.
    removed = path.ilst ? path.ilst->size + free_after(file, *path.ilst, *path.meta) : 0;
    const uint64_t audio_size = file.size() - moov->size;
    const uint64_t padding = padding_to_reuse(removed, ilst.size() + 8, audio_size);
    const bool fits = path.ilst && path.later_ilsts.empty() && (ilst.size() == removed || ilst.size() + 8 + padding == removed);
    if (ilst.size() != removed) append(ilst, free_atom(fits ? padding : new_room(audio_size)));
    if (fits) return Edit::splice(file.size(), path.ilst->offset, removed, std::move(ilst));
  }
  SONITAG_ASSIGN(Bytes moov_bytes, rebuilt_moov(file, path, ilst, removed));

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
