// RIFF INFO lists: a bare list, and the chunk walk of a WAV file that finds it.
#include "containers/byte_source.h"
#include "containers/wav/riff_info.h"
#include "containers/wav/wav_file.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  (void)wav::parse_info_list(bytes);
  SpanSource source(bytes);
  (void)wav::read(source, ReadRequest());
  return 0;
}
