// Vorbis comments are not read or written yet: these kinds fail honestly until they are.
#include "containers/vorbis/flac_file.h"
#include "containers/vorbis/ogg_file.h"

namespace sonitag {

Result<std::vector<GenericTag>> flac::read_tags(ByteSource&) {
  return fail(LibError::decode(ContainerKind::flac, "Vorbis comments are not supported yet"));
}
Result<Bytes> flac::save(const GenericTag&, const Bytes&) { return fail(LibError::tag_not_supported()); }

Result<std::vector<GenericTag>> ogg::read_tags(ByteSource&, ContainerKind kind) {
  return fail(LibError::decode(kind, "Vorbis comments are not supported yet"));
}
Result<Bytes> ogg::save(const GenericTag&, const Bytes&, ContainerKind) { return fail(LibError::tag_not_supported()); }

}  // namespace sonitag
