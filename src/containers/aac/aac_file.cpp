#include "containers/aac/aac_file.h"

#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/tag_reader.h"

namespace sonitag::aac {

Result<FileRead> read(ByteSource& source, const ReadRequest& request) {
  if (!request.tags) {
    SONITAG_ASSIGN(ape::StreamRegion region, ape::frame_region(source));
    return properties_alone(read_properties(source, region, request.duration));
  }
  FileRead read;
  SONITAG_ASSIGN(uint64_t audio_start, id3v2::read_leading_tag_into(read.tags, source, request.reading));
  // ADTS streams carry no APE tag.
  SONITAG_ASSIGN(std::optional<GenericTag> id3v1_tag, id3v1::read_trailing_tag(source, audio_start));
  if (id3v1_tag) read.tags.push_back(std::move(*id3v1_tag));
  if (request.properties) {
    // The frames end where the tags at the end begin, as frame_region has it.
    SONITAG_ASSIGN(uint64_t audio_end, ape::trailing_tags_start(source, audio_start));
    SONITAG_ASSIGN(read.audio, read_properties(source, ape::StreamRegion{audio_start, audio_end}, request.duration));
  }
  return read;
}

}  // namespace sonitag::aac
