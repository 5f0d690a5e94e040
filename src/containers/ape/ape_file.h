// APEv2 tags of Monkey's Audio, WavPack and Musepack files (and of MPEG files, at their end).
#pragma once

#include <vector>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"

namespace sonitag::ape {

// The tags of an APE, WavPack or Musepack file, in file order.
Result<std::vector<GenericTag>> read_file_tags(ByteSource& source, ContainerKind kind);

// The destination with its APE tag replaced, inserted or removed.
Result<Bytes> save(const GenericTag& tag, const Bytes& destination, ContainerKind kind);

}  // namespace sonitag::ape
