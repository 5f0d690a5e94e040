// The APE reader: a tag at the start of the data, and the tags of a stream found from both ends.
#include "containers/ape/ape_file.h"
#include "containers/ape/ape_tag.h"
#include "containers/byte_source.h"
#include "containers/monkeys_audio/monkeys_audio_file.h"
#include "containers/mpeg/mpeg_file.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  auto header = ape::parse_header(bytes);
  if (header.ok() && bytes.size() >= 32) (void)ape::parse_items(bytes.subspan(32), *header);
  SpanSource source(bytes);
  // As in MPEG files, which have no stream header, and in Monkey's Audio files, with the
  // properties of the stream between the tags.
  ReadRequest request(StoredView::keep);
  request.properties = true;
  (void)ape::read(source, nullptr, mpeg::read_properties, request);
  (void)ape::read(source, monkeys_audio::check_stream_header, monkeys_audio::read_properties, request);
  return 0;
}
