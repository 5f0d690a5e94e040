#include "containers/save_tag.h"

#include "containers/aiff/aiff_file.h"
#include "containers/ape/ape_file.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/id3v2.h"
#include "containers/identify.h"
#include "containers/mp4/mp4_file.h"
#include "containers/riff/id3_chunk.h"
#include "containers/riff/wav_file.h"
#include "containers/vorbis/flac_file.h"
#include "containers/vorbis/ogg_file.h"

namespace sonitag {

namespace {

// APE and FLAC files lose a leading ID3v2 tag on every save; Musepack files may only lose it.
Result<Edit> save_id3v2(const GenericTag& tag, ByteSource& file, ContainerKind kind) {
  switch (kind) {
    case ContainerKind::ape:
    case ContainerKind::flac: return id3v2::replace_leading_tag({}, file);
    case ContainerKind::musepack:
      if (!tag.empty()) return fail(LibError::tag_not_supported());
      return id3v2::replace_leading_tag({}, file);
    case ContainerKind::aac:
    case ContainerKind::mpeg: {
      SONITAG_ASSIGN(Bytes tag_bytes, id3v2::build_tag(tag));
      return id3v2::replace_leading_tag(std::move(tag_bytes), file);
    }
    case ContainerKind::wav:
    case ContainerKind::aiff: {
      SONITAG_ASSIGN(Bytes tag_bytes, id3v2::build_tag(tag));
      return chunks::save_id3v2_chunk(tag_bytes, file, kind);
    }
    default: return fail(LibError::tag_not_supported());
  }
}

Result<Edit> save_vorbis_comments(const GenericTag& tag, ByteSource& file, ContainerKind kind) {
  if (kind == ContainerKind::flac) return flac::save(tag, file);
  return ogg::save(tag, file, kind);
}

Result<Edit> save_of_format(const GenericTag& tag, ByteSource& file, ContainerKind kind) {
  switch (tag.format()) {
    case TagFormat::id3v2: return save_id3v2(tag, file, kind);
    case TagFormat::id3v1: return id3v1::save(tag, file);
    case TagFormat::ape: return ape::save(tag, file, kind);
    case TagFormat::vorbis_comments: return save_vorbis_comments(tag, file, kind);
    case TagFormat::mp4_ilst: return mp4::save(tag, file);
    case TagFormat::riff_info: return wav::save_riff_info(tag, file);
    case TagFormat::aiff_text: return aiff::save_text_chunks(tag, file);
  }
  return fail(LibError::tag_not_supported());
}

}  // namespace

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file) {
  SONITAG_ASSIGN(std::optional<ContainerKind> identified, identify(file));
  if (!identified) return fail(LibError::unknown_container());
  ContainerKind kind = *identified;
  if (!supports(kind, tag.format())) return fail(LibError::tag_not_supported());
  SONITAG_ASSIGN(Edit edit, save_of_format(tag, file, kind));
  // A range kept from beyond the end of the file would make the saved file shorter than it says.
  if (!edit.valid()) return fail(LibError::io(IoError::unexpected_eof()));
  return edit;
}

}  // namespace sonitag
