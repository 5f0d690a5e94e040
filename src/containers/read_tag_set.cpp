#include "containers/read_tag_set.h"

#include "containers/aiff/aiff_file.h"
#include "containers/ape/ape_file.h"
#include "containers/mp4/mp4_file.h"
#include "containers/mpeg/mpeg_file.h"
#include "containers/riff/wav_file.h"
#include "containers/vorbis/flac_file.h"
#include "containers/vorbis/ogg_file.h"

namespace sonitag {

namespace {

Result<std::vector<GenericTag>> read_tags_of_kind(ByteSource& source, ContainerKind kind) {
  switch (kind) {
    case ContainerKind::aac:
    case ContainerKind::mpeg: return mpeg::read_tags(source, kind);
    case ContainerKind::ape:
    case ContainerKind::musepack:
    case ContainerKind::wavpack: return ape::read_file_tags(source, kind);
    case ContainerKind::flac: return flac::read_tags(source);
    case ContainerKind::opus:
    case ContainerKind::vorbis:
    case ContainerKind::speex: return ogg::read_tags(source, kind);
    case ContainerKind::mp4: return mp4::read_tags(source);
    case ContainerKind::wav: return wav::read_tags(source);
    case ContainerKind::aiff: return aiff::read_tags(source);
  }
  return fail(LibError::unknown_container());
}

}  // namespace

Result<AudioTagSet> read_tag_set(ByteSource& source, ContainerKind kind) {
  SONITAG_ASSIGN(std::vector<GenericTag> tags, read_tags_of_kind(source, kind));
  AudioTagSet set{kind, {}};
  // A container reads each tag format at most once; the first tag of a format wins.
  for (GenericTag& tag : tags) {
    if (supports(kind, tag.format()) && !set.find(tag.format())) set.tags.push_back(std::move(tag));
  }
  return set;
}

}  // namespace sonitag
