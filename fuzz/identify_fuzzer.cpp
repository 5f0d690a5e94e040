// Identification of the container kind, then the reading of every tag of the kind found, with
// the stored views and common fields of readMetadata, with its pictures' bytes and without them.
#include "containers/byte_source.h"
#include "containers/identify.h"
#include "containers/read_tag_set.h"
#include "util/metadata_operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sonitag::SpanSource source(sonitag::ByteView(data, size));
  auto kind = sonitag::identify(source);
  if (kind.ok() && *kind) (void)sonitag::read_tag_set(source, **kind);
  (void)sonitag::read_metadata_from_buffer(sonitag::Bytes(data, data + size));
  (void)sonitag::read_metadata_from_buffer(sonitag::Bytes(data, data + size), {sonitag::PictureData::described});
  return 0;
}
