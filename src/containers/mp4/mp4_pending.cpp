// MP4 item lists are not read or written yet: this kind fails honestly until they are.
#include "containers/mp4/mp4_file.h"

namespace sonitag::mp4 {

Result<std::vector<GenericTag>> read_tags(ByteSource&) {
  return fail(LibError::decode(ContainerKind::mp4, "MP4 item lists are not supported yet"));
}
Result<Bytes> save(const GenericTag&, const Bytes&) { return fail(LibError::tag_not_supported()); }

}  // namespace sonitag::mp4
