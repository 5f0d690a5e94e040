// Reading every tag a file carries into generic tags.
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/read_request.h"

namespace sonitag {

// The tags read from one file, and its audio properties when the read asked for them.
struct AudioTagSet {
  ContainerKind kind;
  std::vector<GenericTag> tags;  // at most one per tag format, in the order found
  AudioProperties audio = {};
  // What the read stepped over, in the tags kept and in the container, in file order.
  ReadWarnings warnings = {};

  GenericTag* find(TagFormat format);
  const GenericTag* find(TagFormat format) const;
  // Adds `tag` when the container kind supports its format, replacing a tag of the same format;
  // the tag goes to the end of the list.
  void add(GenericTag tag);
};

// The tags of a source of the given kind, at most one per tag format, in the order found, and the
// audio properties when asked. Only the regions that hold tags and stream headers are read; the
// audio is neither read nor decoded, but where the request scans for an exact duration.
// With StoredView::keep every tag carries its stored view.
Result<AudioTagSet> read_tag_set(ByteSource& source, ContainerKind kind, const ReadRequest& request = {});

}  // namespace sonitag
