// Read, merge a record taken from the input, save into memory, read again. What must hold: the
// second read succeeds, the audio bytes are as they were, and saving the same record again into
// the saved file gives the same bytes.
#include "containers/byte_source.h"
#include "containers/identify.h"
#include "fuzz_support.h"
#include "util/operations.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = fuzz::split_input(data, size);
  Bytes file(input.file.begin(), input.file.end());
  auto saved = write_tags_to_buffer(file, input.record);
  if (!saved.ok()) return 0;

  fuzz::require(read_tags_from_buffer(*saved).ok(), "a saved file reads");
  SpanSource source(file);
  auto kind = identify(source);
  fuzz::require(kind.ok() && *kind, "a file that saved was identified");
  if (auto before = fuzz::audio_bytes(file, **kind)) {
    fuzz::require(fuzz::audio_bytes(*saved, **kind) == before, "the audio bytes are unchanged");
  }
  auto again = write_tags_to_buffer(*saved, input.record);
  fuzz::require(again.ok() && *again == *saved, "a second identical save gives identical bytes");
  return 0;
}
