// How a save lays out the tags it writes. The ten functions save with the defaults, the one fixed
// layout; writeMetadata chooses.
#pragma once

#include <cstdint>

namespace sonitag {

enum class Padding : uint8_t {
  // The fixed layout: 1024 bytes after every ID3v2 tag, a PADDING block of 1024 bytes added to a
  // FLAC file whose metadata ends without one, no room kept anywhere else.
  exact,
  // A tag that fits the room it had, its padding included, is written there, and the audio stays
  // where it is; one that does not fit (or is new) gets new room for the edits after it
  // (padding_to_reuse). In ID3v2 tags, FLAC metadata, MP4 item lists and Opus comment packets.
  // The pictures come first there, the texts after them, next to the room: a later change of a
  // text then moves only the texts, and the commit writes a page or two.
  reuse,
};

struct SaveOptions {
  Padding padding = Padding::exact;
  uint8_t id3v2_version = 4;  // 3 or 4: the layout an ID3v2 tag is written in
  // Whether the entries a save does not change keep the form they were stored in: Vorbis fields
  // and MP4 item atoms as they were (keys as spelled, "TRACKNUMBER=3/12", an MP4 genre number),
  // APE items with their keys as spelled, where they stood. The ten functions write every item in
  // the form of the field mapping.
  bool stored_forms = false;
};

// The room a tag laid out anew keeps for later edits: 1 KiB and a thousandth of the audio, at most
// 256 KiB.
uint64_t new_room(uint64_t audio_size);

// The padding a tag of `content` bytes takes under Padding::reuse, where its old place held `room`
// bytes (0 for a new tag) beside `audio_size` bytes of audio: the rest of the room when the tag fits
// and leaves no more than 1 MiB and a hundredth of the audio empty, else new_room. The writer
// keeps the tag in its place when `content` and the padding make `room`.
uint64_t padding_to_reuse(uint64_t room, uint64_t content, uint64_t audio_size);

}  // namespace sonitag
