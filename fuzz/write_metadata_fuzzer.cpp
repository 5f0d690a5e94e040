// writeMetadata with changes and options taken from the input, into memory, then read again. What
// must hold: the saved file reads, the audio bytes are as they were, saving is deterministic, and
// the same changes made again change no common field and, from the third save on, no byte.
#include "containers/byte_source.h"
#include "containers/identify.h"
#include "fuzz_support.h"
#include "util/metadata_operations.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = fuzz::split_changes(data, size);
  Bytes file(input.file.begin(), input.file.end());
  auto saved = write_metadata_to_buffer(file, input.changes, input.options);
  if (!saved.ok()) return 0;

  SpanSource source(file);
  auto kind = identify(source);
  fuzz::require(kind.ok() && *kind, "a file that saved was identified");
  // Changes that leave the ID3v2 tag empty remove it, as clearing does.
  if (fuzz::stream_found_past_junk(file, **kind)) return 0;
  auto read = read_metadata_from_buffer(*saved);
  fuzz::require(read.ok(), "a saved file reads");
  if (auto before = fuzz::audio_bytes(file, **kind)) {
    fuzz::require(fuzz::audio_bytes(*saved, **kind) == before, "the audio bytes are unchanged");
  }
  auto repeated = write_metadata_to_buffer(file, input.changes, input.options);
  fuzz::require(repeated.ok() && *repeated == *saved, "saving is deterministic");
  auto again = write_metadata_to_buffer(*saved, input.changes, input.options);
  fuzz::require(again.ok(), "the saved file saves again");
  auto read_again = read_metadata_from_buffer(*again);
  fuzz::require(read_again.ok() && read_again->common == read->common, "a second identical save changes no field");
  auto third = write_metadata_to_buffer(*again, input.changes, input.options);
  fuzz::require(third.ok(), "the file saves a third time");
  auto fourth = write_metadata_to_buffer(*third, input.changes, input.options);
  fuzz::require(fourth.ok() && *fourth == *third, "from the third identical save on, no byte changes");
  return 0;
}
