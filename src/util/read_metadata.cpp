// readMetadata and readMetadataFromBuffer.
#include "containers/container_table.h"
#include "util/audio_input.h"
#include "util/file_source.h"
#include "util/metadata_operations.h"
#include "util/open_file.h"
#include "util/tags_from_tag.h"

namespace sonitag {

namespace {

std::string display_name(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::aac: return "AAC";
    case ContainerKind::aiff: return "AIFF";
    case ContainerKind::ape: return "Monkey's Audio";
    case ContainerKind::flac: return "FLAC";
    case ContainerKind::mpeg: return "MP3";
    case ContainerKind::mp4: return "MP4";
    case ContainerKind::musepack: return "Musepack";
    case ContainerKind::opus: return "Opus";
    case ContainerKind::vorbis: return "Ogg Vorbis";
    case ContainerKind::speex: return "Speex";
    case ContainerKind::wav: return "WAV";
    case ContainerKind::wavpack: return "WavPack";
  }
  return {};
}

OpResult<MetadataRecord> metadata_of(ByteSource& source) {
  auto set = read_audio(source);
  if (!set.ok()) return fail(set.error().message());
  MetadataRecord record;
  record.container = display_name(set->kind);
  auto audio = read_audio_properties(source, set->kind);
  if (!audio.ok()) return fail(std::string("Failed to read audio file"));
  record.audio = std::move(audio).value();
  if (GenericTag* primary = primary_tag(*set)) record.common.tags = tags_from_tag(std::move(*primary));
  return record;
}

}  // namespace

OpResult<MetadataRecord> read_metadata(const std::string& path) {
  auto file = open_regular(path, fs::Access::read);
  if (!file.ok()) {
    if (file.error().not_regular) return fail(std::string("Failed to guess file type"));
    return fail("Failed to open file: " + file.error().io.text());
  }
  FileSource source(file->file, file->info.size);
  return metadata_of(source);
}

OpResult<MetadataRecord> read_metadata_from_buffer(Bytes audio) {
  SpanSource source(audio);
  return metadata_of(source);
}

}  // namespace sonitag
