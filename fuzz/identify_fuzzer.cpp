// Identification of the container kind, then the reading of every tag of the kind found.
#include "containers/byte_source.h"
#include "containers/identify.h"
#include "containers/read_tag_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sonitag::SpanSource source(sonitag::ByteView(data, size));
  auto kind = sonitag::identify(source);
  if (kind.ok() && *kind) (void)sonitag::read_tag_set(source, **kind);
  return 0;
}
