// readMetadata and readMetadataFromBuffer.
#include "containers/byte_pool.h"
#include "containers/container_table.h"
#include "util/audio_input.h"
#include "util/common_fields.h"
#include "util/file_source.h"
#include "util/image_format.h"
#include "util/metadata_operations.h"
#include "util/open_file.h"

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

// A picture stored without a MIME text takes the one of its bytes' image format.
void complete_mime_types(StoredTag& tag) {
  for (StoredPicture& picture : tag.pictures) {
    if (!picture.mime_type.empty()) continue;
    if (auto text = mime_text_of(detect_image_format(picture.data))) picture.mime_type = std::move(*text);
  }
}

// The stored picture that holds the image's bytes gives them up to it.
void share_image_bytes(std::vector<StoredTag>& tags, const std::optional<ApiImage>& image) {
  if (!image) return;
  for (StoredTag& tag : tags) {
    for (StoredPicture& picture : tag.pictures) {
      if (picture.kind != kPictureFrontCover || picture.data != image->data) continue;
      byte_pool::give_back(std::move(picture.data));
      picture.data = Bytes();
      picture.data_is_image = true;
      return;
    }
  }
}

// The stored views in file order, and the tags the common fields are taken from, primary first.
void gather_tags(AudioTagSet& set, MetadataRecord& record) {
  GenericTag* primary = primary_tag(set);
  std::vector<GenericTag*> by_priority;
  if (primary) by_priority.push_back(primary);
  for (GenericTag& tag : set.tags) {
    if (&tag != primary) by_priority.push_back(&tag);
    // Every tag of a read that keeps stored views has one.
    StoredTag stored = tag.stored() ? std::move(*tag.stored()) : stored_from_generic(tag);
    stored.primary = &tag == primary;
    complete_mime_types(stored);
    record.tags.push_back(std::move(stored));
  }
  record.common = common_fields(by_priority);
  share_image_bytes(record.tags, record.common.tags.image);
}

OpResult<MetadataRecord> metadata_of(ByteSource& source) {
  auto set = read_audio(source, StoredView::keep);
  if (!set.ok()) return fail(set.error().message());
  MetadataRecord record;
  record.container = display_name(set->kind);
  auto audio = read_audio_properties(source, set->kind);
  if (!audio.ok()) return fail(std::string("Failed to read audio file"));
  record.audio = std::move(audio).value();
  gather_tags(*set, record);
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
