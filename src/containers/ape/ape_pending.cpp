// APE tags are not read or written yet: these kinds fail honestly until they are.
#include "containers/ape/ape_file.h"

namespace sonitag::ape {

Result<std::vector<GenericTag>> read_file_tags(ByteSource&, ContainerKind kind) {
  return fail(LibError::decode(kind, "APE tags are not supported yet"));
}

Result<Bytes> save(const GenericTag&, const Bytes&, ContainerKind) { return fail(LibError::tag_not_supported()); }

}  // namespace sonitag::ape
