// AIFF tags are not read or written yet: this kind fails honestly until they are.
#include "containers/aiff/aiff_file.h"

namespace sonitag::aiff {

Result<std::vector<GenericTag>> read_tags(ByteSource&) {
  return fail(LibError::decode(ContainerKind::aiff, "AIFF tags are not supported yet"));
}
Result<Bytes> save_text_chunks(const GenericTag&, const Bytes&) { return fail(LibError::tag_not_supported()); }

}  // namespace sonitag::aiff
