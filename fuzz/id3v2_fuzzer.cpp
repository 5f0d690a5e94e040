// The ID3v2 reader on a whole tag and at the start of a file; a tag that parses is built in the
// 2.4 layout and must parse again.
#include "containers/byte_source.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/id3v2/tag_writer.h"
#include "fuzz_support.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  SpanSource source(bytes);
  (void)id3v2::read_leading_tag(source);
  // The stored view is read beside the generic tag, which it must leave as it is.
  auto tag = id3v2::parse_tag(bytes, StoredView::keep);
  if (!tag.ok()) return 0;
  auto built = id3v2::build_tag(*tag);
  if (built.ok() && !built->empty()) fuzz::require(id3v2::parse_tag(*built).ok(), "a built ID3v2 tag parses");
  return 0;
}
