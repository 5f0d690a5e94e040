#include "containers/read_tag_set.h"

#include "containers/container_table.h"

namespace sonitag {

Result<AudioTagSet> read_tag_set(ByteSource& source, ContainerKind kind, const ReadRequest& request) {
  SONITAG_ASSIGN(FileRead read, container_row(kind).read(source, request));
  AudioTagSet set{kind, {}, std::move(read.audio), std::move(read.warnings)};
  // A container reads each tag format at most once; the first tag of a format wins.
  for (GenericTag& tag : read.tags) {
    if (!supports(kind, tag.format()) || set.find(tag.format())) continue;
    // The formats that lose nothing on the way to a generic tag give their stored view from it.
    if (request.reading.keeps_stored() && !tag.stored()) tag.stored() = stored_from_generic(tag);
    set.warnings.insert(set.warnings.end(), std::make_move_iterator(tag.warnings().begin()),
                        std::make_move_iterator(tag.warnings().end()));
    tag.warnings().clear();
    set.tags.push_back(std::move(tag));
  }
  sort_by_offset(set.warnings);
  return set;
}

GenericTag* AudioTagSet::find(TagFormat format) {
  for (GenericTag& tag : tags) {
    if (tag.format() == format) return &tag;
  }
  return nullptr;
}

const GenericTag* AudioTagSet::find(TagFormat format) const {
  return const_cast<AudioTagSet*>(this)->find(format);
}

void AudioTagSet::add(GenericTag tag) {
  if (!supports(kind, tag.format())) return;
  TagFormat format = tag.format();
  std::erase_if(tags, [format](const GenericTag& t) { return t.format() == format; });
  tags.push_back(std::move(tag));
}

}  // namespace sonitag
