// Container kinds and tag formats. What the library does with each kind (its signatures, readers,
// writers and the formats it carries) is its row in container_table.cpp; what this list holds is
// what the code below that table needs as well: the kind's name in error texts.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace sonitag {

// The lists the enumerations and their counts are made from: a kind or format added here must be
// added to every table indexed by it, which the tables check when they are compiled. Each kind
// comes with its name in the texts of decoding and encoding errors ("Mpc: Found incomplete APE tag").
#define SONITAG_CONTAINER_KINDS(X)                                                                        \
  X(aac, "Aac") X(aiff, "Aiff") X(ape, "Ape") X(flac, "Flac") X(mpeg, "Mpeg") X(mp4, "Mp4") X(musepack, "Mpc") \
  X(opus, "Opus") X(vorbis, "Vorbis") X(speex, "Speex") X(wav, "Wav") X(wavpack, "WavPack")
// Numbered in this order wherever a tag format is stored as a number.
#define SONITAG_TAG_FORMATS(X) X(ape) X(id3v1) X(id3v2) X(mp4_ilst) X(vorbis_comments) X(riff_info) X(aiff_text)

#define SONITAG_ENUMERATOR(name, ...) name,
#define SONITAG_COUNT_ONE(...) +1
#define SONITAG_SECOND(name, text) text,
enum class ContainerKind { SONITAG_CONTAINER_KINDS(SONITAG_ENUMERATOR) };
enum class TagFormat { SONITAG_TAG_FORMATS(SONITAG_ENUMERATOR) };
inline constexpr size_t kContainerKindCount = 0 SONITAG_CONTAINER_KINDS(SONITAG_COUNT_ONE);
inline constexpr size_t kTagFormatCount = 0 SONITAG_TAG_FORMATS(SONITAG_COUNT_ONE);
inline constexpr std::array<std::string_view, kContainerKindCount> kNamesInErrors = {
    SONITAG_CONTAINER_KINDS(SONITAG_SECOND)};
#undef SONITAG_ENUMERATOR
#undef SONITAG_COUNT_ONE
#undef SONITAG_SECOND

// The kind's name in error texts: "Aac", "Mpc", "WavPack", ...
constexpr std::string_view name_in_errors(ContainerKind kind) { return kNamesInErrors[static_cast<size_t>(kind)]; }

}  // namespace sonitag
