#include "containers/save_tag.h"

#include "containers/container_table.h"
#include "containers/identify.h"

namespace sonitag {

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
  SONITAG_ASSIGN(std::optional<ContainerKind> kind, identify(file));
  if (!kind) return fail(LibError::unknown_container());
  SaveTag writer = writer_of(*kind, tag.format());
  if (!writer) return fail(LibError::tag_not_supported());
  SONITAG_ASSIGN(Edit edit, writer(tag, file, options));
  // A range kept from beyond the end of the file would make the saved file shorter than it says.
  if (!edit.valid()) return fail(LibError::io(IoError::unexpected_eof()));
  return edit;
}

}  // namespace sonitag
