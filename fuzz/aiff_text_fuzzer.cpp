// AIFF text chunks, found by the chunk walk of an AIFF or AIFF-C file.
#include "containers/aiff/aiff_file.h"
#include "containers/aiff/aiff_text.h"
#include "containers/byte_source.h"
#include "containers/iff/iff_chunks.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpanSource source(ByteView(data, size));
  auto layout = iff::read_layout(source, aiff::kForm);
  if (layout.ok()) (void)aiff::read_text_tag(source, *layout);
  (void)aiff::read(source, ReadRequest());
  return 0;
}
