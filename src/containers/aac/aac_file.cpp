#include "containers/aac/aac_file.h"

#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/tag_reader.h"

namespace sonitag::aac {

Result<std::vector<GenericTag>> read_tags(ByteSource& source, StoredView view) {
  std::vector<GenericTag> tags;
  SONITAG_ASSIGN(uint64_t audio_start, id3v2::read_leading_tag_into(tags, source, view));
  // ADTS streams carry no APE tag.
  SONITAG_ASSIGN(std::optional<GenericTag> id3v1_tag, id3v1::read_trailing_tag(source, audio_start));
  if (id3v1_tag) tags.push_back(std::move(*id3v1_tag));
  return tags;
}

}  // namespace sonitag::aac
