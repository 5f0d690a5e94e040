// MP4 item lists: a bare "ilst" body, and the atom walk from the top of a file down to it, with the
// properties of the same pass.
#include "containers/byte_source.h"
#include "containers/mp4/ilst_reader.h"
#include "containers/mp4/ilst_writer.h"
#include "containers/mp4/mp4_file.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  (void)mp4::parse_ilst(bytes, StoredView::keep);
  SpanSource source(bytes);
  ReadRequest request(StoredView::keep);
  request.properties = true;
  (void)mp4::read(source, request);
  return 0;
}
