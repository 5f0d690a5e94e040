#include "containers/mp4/ilst.h"
#include "containers/mp4/item_list_path.h"
#include "containers/mp4/mp4_file.h"

namespace sonitag::mp4 {

Result<std::vector<GenericTag>> read_tags(ByteSource& source) {
  SONITAG_ASSIGN(std::optional<Atom> moov, find_moov(source));
  if (!moov) return fail(LibError::decode(ContainerKind::mp4, "No \"moov\" atom found"));
  SONITAG_ASSIGN(ItemListPath path, locate_item_list(source, *moov));
  std::vector<GenericTag> tags;
  if (!path.ilst) return tags;
  // The walk has checked the list against its parents and the file, so this is no blind allocation.
  SONITAG_ASSIGN(ByteView body, source.view_exact(path.ilst->body_offset(), static_cast<size_t>(path.ilst->body_size())));
  SONITAG_ASSIGN(GenericTag tag, parse_ilst(body));
  tags.push_back(std::move(tag));
  return tags;
}

}  // namespace sonitag::mp4
