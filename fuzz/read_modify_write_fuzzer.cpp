// Read, merge a record taken from the input, save into memory, read again. What must hold: the
// second read succeeds, the audio bytes are as they were, saving is deterministic, and saving the
// same record again into the saved file changes no field and, from then on, no byte. (The first
// save may add an item, a disc number of 0 before a total, that moves the frames of the next.)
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

  SpanSource source(file);
  auto kind = identify(source);
  fuzz::require(kind.ok() && *kind, "a file that saved was identified");
  // A record that leaves the ID3v2 tag empty removes it, as clearing does.
  if (fuzz::stream_found_past_junk(file, **kind)) return 0;
  fuzz::require(read_tags_from_buffer(*saved).ok(), "a saved file reads");
  if (auto before = fuzz::audio_bytes(file, **kind)) {
    fuzz::require(fuzz::audio_bytes(*saved, **kind) == before, "the audio bytes are unchanged");
  }
  auto repeated = write_tags_to_buffer(file, input.record);
  fuzz::require(repeated.ok() && *repeated == *saved, "saving is deterministic");
  auto again = write_tags_to_buffer(*saved, input.record);
  fuzz::require(again.ok(), "the saved file saves again");
  auto fields_once = read_tags_from_buffer(*saved), fields_twice = read_tags_from_buffer(*again);
  fuzz::require(fields_twice.ok() && *fields_twice == *fields_once, "a second identical save changes no field");
  auto third = write_tags_to_buffer(*again, input.record);
  fuzz::require(third.ok() && *third == *again, "a third identical save changes no byte");
  return 0;
}
