// The ID3v1 reader on the last 128 bytes of a file; once a tag was built from what was read, building
// and reading it again changes no field.
#include "containers/byte_source.h"
#include "containers/id3v1/id3v1.h"
#include "fuzz_support.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  SpanSource source(bytes);
  auto read = id3v1::read_trailing_tag(source);
  if (!read.ok() || !*read) return 0;
  auto built = id3v1::build_tag(**read);
  if (!built) return 0;
  fuzz::require(built->size() == 128, "an ID3v1 tag is 128 bytes");
  GenericTag once = id3v1::parse_tag(*built);
  auto rebuilt = id3v1::build_tag(once);
  // A field of spaces that the cut to the ID3v1.1 width left reads back as no field at all.
  fuzz::require(rebuilt ? id3v1::parse_tag(*rebuilt) == once : once.items().empty(),
                "a built ID3v1 tag reads back with the same fields");
  return 0;
}
