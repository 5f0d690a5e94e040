// Clearing into memory: the cleared file reads with every field absent (but those of the read-only
// APE items it keeps), its audio bytes are as they were, and clearing it again changes nothing. (A stream that was found only by the search
// past its leading ID3v2 tag is unknown once that tag is gone; the properties start after that.)
#include <algorithm>

#include "containers/byte_source.h"
#include "containers/identify.h"
#include "fuzz_support.h"
#include "util/operations.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes file(data, data + size);
  auto cleared = clear_tags_to_buffer(file);
  if (!cleared.ok()) return 0;

  SpanSource source(file);
  auto kind = identify(source);
  fuzz::require(kind.ok() && *kind, "a file that cleared was identified");
  if (fuzz::stream_found_past_junk(file, **kind)) return 0;
  // A save replaces or removes only the first INFO list of a WAV file: once clearing removed it,
  // the next list takes its place, as the tag the next call reads and saves.
  if (fuzz::info_lists(file, **kind) > 1) {
    auto before = fuzz::audio_bytes(file, **kind);
    fuzz::require(!before || fuzz::audio_bytes(*cleared, **kind) == before, "the audio bytes are unchanged");
    return 0;
  }
  auto read = read_tags_from_buffer(*cleared);
  fuzz::require(read.ok(), "a cleared file reads");
  // Read-only APE items stay, with the fields and the cover they hold.
  auto kept = fuzz::primary_ape_items(*cleared, **kind);
  fuzz::require(std::all_of(kept.begin(), kept.end(), [](const ape::RawItem& item) { return item.read_only; }),
                "clearing keeps only read-only APE items");
  // A primary tag that stays (an Ogg comment packet, an APE tag of read-only items) reads with
  // the two artist lists present and empty.
  ApiAudioTags fields = *read;
  if (fields.artists && fields.artists->empty()) fields.artists.reset();
  if (fields.album_artists && fields.album_artists->empty()) fields.album_artists.reset();
  fuzz::require(!kept.empty() || fields == ApiAudioTags{}, "a cleared file has no fields");
  if (auto before = fuzz::audio_bytes(file, **kind)) {
    fuzz::require(fuzz::audio_bytes(*cleared, **kind) == before, "the audio bytes are unchanged");
  }
  auto again = clear_tags_to_buffer(*cleared);
  fuzz::require(again.ok() && *again == *cleared, "clearing twice gives identical bytes");
  return 0;
}
