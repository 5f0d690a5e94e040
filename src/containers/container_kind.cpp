/*
 * Answers which tag format is primary for a container kind, which formats it can carry and what it
 * is called, all from one constant table. The kind's number picks the row and the format's number
 * picks the column, with no search, so rows and columns must keep the order of their enumerations.
 */
#include "containers/container_kind.h"

#include <array>

namespace sonitag {

namespace {

struct KindRow {
  ContainerKind kind;
  std::string_view name;
  // Each row also marks this format true in carries, so supports accepts it.
  TagFormat primary;
  std::array<bool, 7> carries;  // indexed by TagFormat
};

// Columns of `carries`: APE, ID3v1, ID3v2, MP4 ilst, Vorbis comments, RIFF INFO, AIFF text chunks.
constexpr KindRow kKinds[] = {
    {ContainerKind::aac, "Aac", TagFormat::id3v2, {false, true, true, false, false, false, false}},
    {ContainerKind::aiff, "Aiff", TagFormat::id3v2, {false, false, true, false, false, false, true}},
    {ContainerKind::ape, "Ape", TagFormat::ape, {true, true, true, false, false, false, false}},
    {ContainerKind::flac, "Flac", TagFormat::vorbis_comments, {false, false, true, false, true, false, false}},
    {ContainerKind::mpeg, "Mpeg", TagFormat::id3v2, {true, true, true, false, false, false, false}},
    {ContainerKind::mp4, "Mp4", TagFormat::mp4_ilst, {false, false, false, true, false, false, false}},
    {ContainerKind::musepack, "Mpc", TagFormat::ape, {true, true, true, false, false, false, false}},
    {ContainerKind::opus, "Opus", TagFormat::vorbis_comments, {false, false, false, false, true, false, false}},
    {ContainerKind::vorbis, "Vorbis", TagFormat::vorbis_comments, {false, false, false, false, true, false, false}},
    {ContainerKind::speex, "Speex", TagFormat::vorbis_comments, {false, false, false, false, true, false, false}},
    {ContainerKind::wav, "Wav", TagFormat::id3v2, {false, false, true, false, false, true, false}},
    {ContainerKind::wavpack, "WavPack", TagFormat::ape, {true, true, false, false, false, false, false}},
};

// The row's own kind field is not compared, so a misplaced row would silently answer for another
// kind.
const KindRow& row_of(ContainerKind kind) { return kKinds[static_cast<size_t>(kind)]; }

}  // namespace

TagFormat primary_tag_format(ContainerKind kind) { return row_of(kind).primary; }

bool supports(ContainerKind kind, TagFormat format) {
  // For flac, id3v2 reads column 2 and gives true, while ape reads column 0 and gives false.
  return row_of(kind).carries[static_cast<size_t>(format)];
}

std::string_view container_name(ContainerKind kind) { return row_of(kind).name; }

}  // namespace sonitag
