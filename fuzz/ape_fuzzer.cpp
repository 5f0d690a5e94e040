// The APE reader: a tag at the start of the data, and the tags of a stream found from both ends.
#include "containers/ape/ape_file.h"
#include "containers/ape/ape_tag.h"
#include "containers/byte_source.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  auto header = ape::parse_header(bytes);
  if (header.ok() && bytes.size() >= 32) (void)ape::parse_items(bytes.subspan(32), *header);
  SpanSource source(bytes);
  for (ContainerKind kind : {ContainerKind::mpeg, ContainerKind::ape}) (void)ape::read_tags(source, kind, StoredView::keep);
  return 0;
}
