/*
 * Gathers the tags of an MPEG audio or ADTS stream in a fixed order, the leading ID3v2 tag, then
 * APE, then ID3v1, and leaves out those that are absent.
 */
#include "containers/mpeg/mpeg_file.h"

#include "containers/ape/ape_file.h"
#include "containers/container_table.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/tag_reader.h"

namespace sonitag::mpeg {

Result<std::vector<GenericTag>> read_tags(ByteSource& source, ContainerKind kind, StoredView view) {
  std::vector<GenericTag> tags;
  SONITAG_ASSIGN(std::optional<id3v2::LeadingTag> leading, id3v2::read_leading_tag(source, view));
  // Stays 0 without a leading tag; both readers of the trailing tags take it, so it must be
  // settled first.
  uint64_t audio_start = 0;
  if (leading) {
    audio_start = leading->size;
    tags.push_back(std::move(leading->tag));
  }
  // ADTS streams carry no APE tag.
  if (supports(kind, TagFormat::ape)) {
    SONITAG_ASSIGN(std::optional<GenericTag> ape_tag, ape::read_tag(source, audio_start, view));
    if (ape_tag) tags.push_back(std::move(*ape_tag));
  }
  SONITAG_ASSIGN(std::optional<GenericTag> id3v1_tag, id3v1::read_trailing_tag(source, audio_start));
  if (id3v1_tag) tags.push_back(std::move(*id3v1_tag));
  return tags;
}

}  // namespace sonitag::mpeg
