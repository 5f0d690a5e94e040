// What the fuzz targets share: the record a fuzz input carries, the audio bytes of a file, and a
// check that stops the run with a message when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "containers/ape/ape_tag.h"
#include "containers/bytes.h"
#include "containers/container_table.h"
#include "util/api_record.h"
#include "util/metadata_changes.h"

namespace sonitag::fuzz {

// A fuzz input split into a file and a record. The last byte gives the length of the bytes
// before it that describe the record; everything in front of those is the file.
struct FileAndRecord {
  ByteView file;
  ApiAudioTags record;
};
FileAndRecord split_input(const uint8_t* data, size_t size);

// The same split, the bytes after the file describing writeMetadata's changes and options.
struct FileAndChanges {
  ByteView file;
  MetadataChanges changes;
  WriteOptions options;
};
FileAndChanges split_changes(const uint8_t* data, size_t size);

// The bytes of a file that hold the audio, in the form every save must leave unchanged (media
// data of MP4, the sound chunk of WAV and AIFF, the bodies of Ogg audio pages, the stream between
// the tags of the others), or nothing when the file's layout cannot be walked.
std::optional<Bytes> audio_bytes(ByteView file, ContainerKind kind);

// True for an MPEG or ADTS stream that was found past bytes of junk after its leading ID3v2 tag.
// Such a file is no longer recognised once that tag is removed, as clearing does.
bool stream_found_past_junk(ByteView file, ContainerKind kind);

// The items of the APE tag at the end of a file whose primary tag is APE: after clearing, the
// items flagged read-only, which every save keeps, and nothing else. None for other kinds.
std::vector<ape::RawItem> primary_ape_items(ByteView file, ContainerKind kind);

// Stops the run (so that libFuzzer records the input) when `holds` is false.
void require(bool holds, const char* property);

}  // namespace sonitag::fuzz
