// APEv2 tags of Monkey's Audio, WavPack and Musepack files (and of MPEG files, at their end).
#pragma once

#include <optional>
#include <vector>

#include "containers/byte_source.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"

namespace sonitag::ape {

// The tags of an APE, WavPack or Musepack file, in file order: a leading ID3v2 tag (APE and
// Musepack), the APE tag, an ID3v1 tag. A damaged tag or stream header is an error.
Result<std::vector<GenericTag>> read_tags(ByteSource& source, ContainerKind kind, StoredView view = StoredView::skip);

// The APE tag of an MPEG stream whose leading ID3v2 tag ends at `leading_end`: the one at the end
// of the stream, else one right after the ID3v2 tag.
Result<std::optional<GenericTag>> read_tag(ByteSource& source, uint64_t leading_end, StoredView view = StoredView::skip);

// The file (of any kind that carries APE tags) with its APE tag replaced, inserted or removed.
Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, ContainerKind kind);

// The ID3v1 writer of the kinds with a stream header: the last 128 bytes are the tag to write over
// only where reading takes them for one, so that "TAG" inside the header is left alone.
Result<Edit> save_id3v1_tag(const GenericTag& tag, ByteSource& file, ContainerKind kind);

}  // namespace sonitag::ape
