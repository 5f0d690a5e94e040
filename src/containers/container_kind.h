// Container kinds and tag formats. What the library knows of each kind (its name, primary tag
// format, the formats it carries and where its tags are read and saved) is its row in
// container_table.cpp.
#pragma once

#include <cstddef>

namespace sonitag {

// The lists the enumerations and their counts are made from: a kind or format added here must be
// added to every table indexed by it, which the tables check when they are compiled.
#define SONITAG_CONTAINER_KINDS(X) \
  X(aac) X(aiff) X(ape) X(flac) X(mpeg) X(mp4) X(musepack) X(opus) X(vorbis) X(speex) X(wav) X(wavpack)
// Numbered in this order wherever a tag format is stored as a number.
#define SONITAG_TAG_FORMATS(X) X(ape) X(id3v1) X(id3v2) X(mp4_ilst) X(vorbis_comments) X(riff_info) X(aiff_text)

#define SONITAG_ENUMERATOR(name) name,
#define SONITAG_COUNT_ONE(name) +1
enum class ContainerKind { SONITAG_CONTAINER_KINDS(SONITAG_ENUMERATOR) };
enum class TagFormat { SONITAG_TAG_FORMATS(SONITAG_ENUMERATOR) };
inline constexpr size_t kContainerKindCount = 0 SONITAG_CONTAINER_KINDS(SONITAG_COUNT_ONE);
inline constexpr size_t kTagFormatCount = 0 SONITAG_TAG_FORMATS(SONITAG_COUNT_ONE);
#undef SONITAG_ENUMERATOR
#undef SONITAG_COUNT_ONE

}  // namespace sonitag
