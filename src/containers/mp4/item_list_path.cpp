#include "containers/mp4/item_list_path.h"

namespace sonitag::mp4 {

namespace {

struct Search {
  std::optional<Atom> found;
  uint64_t end_of_children;  // after the last whole child, when nothing was found
};

Result<Search> search_children(ByteSource& source, uint64_t begin, uint64_t end, uint32_t id) {
  AtomCursor cursor(source, begin, end);
  Search search{std::nullopt, begin};
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> atom, cursor.next());
    if (!atom) return search;
    if (atom->id == id) {
      search.found = atom;
      return search;
    }
    // An atom stored with size 0 runs to the end of its parent: what is put after it would
    // become part of it, so new atoms go in front of it.
    search.end_of_children = atom->size_to_end ? atom->offset : atom->end();
  }
}

}  // namespace

Result<ItemListPath> locate_item_list(ByteSource& source, const Atom& moov) {
  ItemListPath path{moov, std::nullopt, std::nullopt, std::nullopt, 0};
  SONITAG_ASSIGN(Search udta, search_children(source, moov.body_offset(), moov.end(), fourcc("udta")));
  path.udta = udta.found;
  path.insert_at = udta.end_of_children;
  if (!path.udta) return path;

  SONITAG_ASSIGN(Search meta, search_children(source, path.udta->body_offset(), path.udta->end(), fourcc("meta")));
  path.meta = meta.found;
  path.insert_at = meta.end_of_children;
  if (!path.meta) return path;

  SONITAG_ASSIGN(uint64_t children, meta_children_offset(source, *path.meta));
  SONITAG_ASSIGN(Search ilst, search_children(source, children, path.meta->end(), fourcc("ilst")));
  path.ilst = ilst.found;
  path.insert_at = ilst.end_of_children;
  return path;
}

}  // namespace sonitag::mp4
