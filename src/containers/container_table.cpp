#include "containers/container_table.h"

#include "containers/aiff/aiff_file.h"
#include "containers/ape/ape_file.h"
#include "containers/flac/flac_file.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/iff/id3_chunk.h"
#include "containers/mp4/mp4_file.h"
#include "containers/mpeg/mpeg_file.h"
#include "containers/ogg/ogg_file.h"
#include "containers/container_properties.h"
#include "containers/wav/wav_file.h"

namespace sonitag {

namespace {

template <class... Formats>
constexpr CarriedFormats carrying(Formats... formats) {
  static_assert(sizeof...(Formats) <= 3, "a kind carries at most three formats");
  return {{formats...}, sizeof...(Formats)};
}
constexpr CarriedFormat writes(TagFormat format, SaveTag save) { return {format, save}; }

// A leading ID3v2 tag is removed by every save of an APE or FLAC file, and only an empty one by
// the saves of a Musepack file. The kinds with a stream header write ID3v1 through the APE
// module, which knows where that header ends.
constexpr ContainerRow kRows[] = {
    {ContainerKind::aac, "Aac", TagFormat::id3v2, mpeg::read_tags,
     carrying(writes(TagFormat::id3v1, id3v1::save_tag), writes(TagFormat::id3v2, id3v2::save_leading_tag)),
     properties::read_adts},
    {ContainerKind::aiff, "Aiff", TagFormat::id3v2, aiff::read_tags,
     carrying(writes(TagFormat::id3v2, iff::save_id3v2_chunk), writes(TagFormat::aiff_text, aiff::save_tag)),
     properties::read_aiff},
    {ContainerKind::ape, "Ape", TagFormat::ape, ape::read_tags,
     carrying(writes(TagFormat::ape, ape::save_tag), writes(TagFormat::id3v1, ape::save_id3v1_tag),
              writes(TagFormat::id3v2, id3v2::strip_leading_tag)),
     properties::read_monkeys_audio},
    {ContainerKind::flac, "Flac", TagFormat::vorbis_comments, flac::read_tags,
     carrying(writes(TagFormat::id3v2, id3v2::strip_leading_tag), writes(TagFormat::vorbis_comments, flac::save_tag)),
     properties::read_flac},
    {ContainerKind::mpeg, "Mpeg", TagFormat::id3v2, mpeg::read_tags,
     carrying(writes(TagFormat::ape, ape::save_tag), writes(TagFormat::id3v1, id3v1::save_tag),
              writes(TagFormat::id3v2, id3v2::save_leading_tag)),
     properties::read_mpeg},
    {ContainerKind::mp4, "Mp4", TagFormat::mp4_ilst, mp4::read_tags, carrying(writes(TagFormat::mp4_ilst, mp4::save_tag)),
     properties::read_mp4},
    {ContainerKind::musepack, "Mpc", TagFormat::ape, ape::read_tags,
     carrying(writes(TagFormat::ape, ape::save_tag), writes(TagFormat::id3v1, ape::save_id3v1_tag),
              writes(TagFormat::id3v2, id3v2::strip_empty_leading_tag)),
     properties::read_musepack},
    {ContainerKind::opus, "Opus", TagFormat::vorbis_comments, ogg::read_tags,
     carrying(writes(TagFormat::vorbis_comments, ogg::save_tag)),
     properties::read_ogg},
    {ContainerKind::vorbis, "Vorbis", TagFormat::vorbis_comments, ogg::read_tags,
     carrying(writes(TagFormat::vorbis_comments, ogg::save_tag)),
     properties::read_ogg},
    {ContainerKind::speex, "Speex", TagFormat::vorbis_comments, ogg::read_tags,
     carrying(writes(TagFormat::vorbis_comments, ogg::save_tag)),
     properties::read_ogg},
    {ContainerKind::wav, "Wav", TagFormat::id3v2, wav::read_tags,
     carrying(writes(TagFormat::id3v2, iff::save_id3v2_chunk), writes(TagFormat::riff_info, wav::save_tag)),
     properties::read_wav},
    {ContainerKind::wavpack, "WavPack", TagFormat::ape, ape::read_tags,
     carrying(writes(TagFormat::ape, ape::save_tag), writes(TagFormat::id3v1, ape::save_id3v1_tag)),
     properties::read_wavpack},
};

// Rows are looked up by the number of their kind.
constexpr bool one_row_per_kind_in_order() {
  if (std::size(kRows) != kContainerKindCount) return false;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].kind != static_cast<ContainerKind>(i) || kRows[i].read_properties == nullptr) return false;
    // Its primary format is one the kind carries.
    bool carried = false;
    for (const CarriedFormat& format : kRows[i].carries.list()) carried = carried || format.format == kRows[i].primary;
    if (!carried) return false;
  }
  return true;
}
static_assert(one_row_per_kind_in_order(), "one row per container kind, in the order of the enumeration");

}  // namespace

const ContainerRow& container_row(ContainerKind kind) { return kRows[static_cast<size_t>(kind)]; }

TagFormat primary_tag_format(ContainerKind kind) { return container_row(kind).primary; }

SaveTag writer_of(ContainerKind kind, TagFormat format) {
  for (const CarriedFormat& carried : container_row(kind).carries.list()) {
    if (carried.format == format) return carried.save;
  }
  return nullptr;
}

bool supports(ContainerKind kind, TagFormat format) { return writer_of(kind, format) != nullptr; }

std::string_view container_name(ContainerKind kind) { return container_row(kind).name; }

}  // namespace sonitag
