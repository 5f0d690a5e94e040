// readMetadata and readMetadataFromBuffer.
#include <iterator>
#include <utility>

#include "containers/container_table.h"
#include "containers/image_signature.h"
#include "util/audio_input.h"
#include "util/common_fields.h"
#include "util/file_source.h"
#include "util/image_format.h"
#include "util/metadata_operations.h"
#include "util/reading_file.h"
#include "util/tags_from_tag.h"

namespace sonitag {

namespace {

// Where the common image comes from: the cover of the first tag, primary first, that has one, as
// front_cover_at finds it.
struct ImageSource {
  const GenericTag* tag = nullptr;
  size_t picture = 0;
};

ImageSource image_source(const std::vector<GenericTag*>& by_priority) {
  for (const GenericTag* tag : by_priority) {
    if (auto at = front_cover_at(*tag)) return {tag, *at};
  }
  return {};
}

// A picture stored without a MIME text takes the one of its bytes' image format.
void complete_mime_type(StoredPicture& picture, ByteView bytes) {
  if (!picture.mime_type.empty()) return;
  if (auto text = mime_text_of(detect_image_format(bytes))) picture.mime_type = std::move(*text);
}

// The stored pictures that the generic tag decoded too take its bytes, which are not needed
// there, but for the common image: that one's stored picture keeps no bytes of its own. A read
// that described the pictures gives each its size instead (and has completed the MIME texts).
void take_picture_bytes(GenericTag& tag, StoredTag& stored, const ImageSource& image) {
  for (StoredPicture& picture : stored.pictures) {
    std::optional<size_t> at = std::exchange(picture.generic_picture, std::nullopt);
    if (!at || *at >= tag.pictures().size()) {
      complete_mime_type(picture, picture.data);
      continue;
    }
    EmbeddedPicture& generic = tag.pictures()[*at];
    if (generic.described_size) {
      // The reader gave its size and MIME text.
      if (!picture.size) picture.size = generic.described_size;
      continue;
    }
    PictureBytes& bytes = generic.data;
    complete_mime_type(picture, bytes);
    if (&tag == image.tag && *at == image.picture) {
      picture.data_is_image = true;
    } else {
      picture.data = std::move(bytes);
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
  }
  ImageSource image = image_source(by_priority);
  for (GenericTag& tag : set.tags) {
    // Every tag of a read that keeps stored views has one.
    StoredTag stored = tag.stored() ? std::move(*tag.stored()) : stored_from_generic(tag);
    stored.primary = &tag == primary;
    take_picture_bytes(tag, stored, image);
    record.tags.push_back(std::move(stored));
  }
  record.common = common_fields(by_priority);
  record.warnings = std::move(set.warnings);
}

OpResult<MetadataRecord> metadata_of(ByteSource& source, const MetadataOptions& options, const std::string& path = {}) {
  ReadRequest request(TagReading(StoredView::keep, options.pictures));
  request.properties = true;
  request.duration = options.duration;
  auto set = read_audio(source, request);
  if (!set.ok()) return fail(set.error().failure(path));
  MetadataRecord record;
  record.container = std::string(container_row(set->kind).display_name);
  record.audio = std::move(set->audio);
  gather_tags(*set, record);
  return record;
}

}  // namespace

static_assert(static_cast<size_t>(DurationScan::exact) + 1 == std::size(kDurationTexts), "a text for each duration");

std::optional<MetadataOptions> metadata_options(const ApiMetadataOptions& given) {
  MetadataOptions options;
  if (given.pictures == false) options.pictures = PictureData::described;
  if (!given.duration) return options;
  for (size_t i = 0; i < std::size(kDurationTexts); ++i) {
    if (*given.duration == kDurationTexts[i]) {
      options.duration = static_cast<DurationScan>(i);
      return options;
    }
  }
  return std::nullopt;
}

OpResult<MetadataRecord> read_metadata(const std::string& path, const MetadataOptions& options) {
  auto read = read_settled<MetadataRecord>(path, [&](const OpenedFile& file) {
    FileSource source(file.file, file.info.size);
    return metadata_of(source, options, path);
  });
  if (read.ok()) return std::move(read).value();
  const OpenFailure& refused = read.error();
  if (refused.not_regular) return fail(OpFailure("Failed to guess file type", FailureReason::sys_EISDIR).refused_by(refused.io, path));
  return fail(OpFailure("Failed to open file: ", refused.io, path));
}

OpResult<MetadataRecord> read_metadata_from_buffer(Bytes audio, const MetadataOptions& options) {
  SpanSource source(audio);
  return metadata_of(source, options);
}

}  // namespace sonitag
