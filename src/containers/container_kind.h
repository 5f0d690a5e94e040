// Container kinds and tag formats. What the library does with each kind (its signatures, readers,
// writers and the formats it carries) is its row in container_table.cpp, and with each format its
// row in tag_format_table.cpp; what these lists hold is what the code below those tables needs as
// well: the names in error texts and in stored views.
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
  X(opus, "Opus") X(vorbis, "Vorbis") X(speex, "Speex") X(wav, "Wav") X(wavpack, "WavPack")                   \
  X(true_audio, "Tta") X(asf, "Asf")
// Numbered in this order wherever a tag format is stored as a number. Each format comes with the
// name readMetadata gives a tag of it where the tag itself does not tell its version.
#define SONITAG_TAG_FORMATS(X)                                                                      \
  X(ape, "APEv2") X(id3v1, "ID3v1") X(id3v2, "ID3v2.4") X(mp4_ilst, "MP4 item list")               \
  X(vorbis_comments, "Vorbis comments") X(riff_info, "RIFF INFO") X(aiff_text, "AIFF text")      \
  X(asf, "ASF")

#define SONITAG_ENUMERATOR(name, ...) name,
#define SONITAG_COUNT_ONE(...) +1
#define SONITAG_SECOND(name, text) text,
enum class ContainerKind { SONITAG_CONTAINER_KINDS(SONITAG_ENUMERATOR) };
enum class TagFormat { SONITAG_TAG_FORMATS(SONITAG_ENUMERATOR) };
inline constexpr size_t kContainerKindCount = 0 SONITAG_CONTAINER_KINDS(SONITAG_COUNT_ONE);
inline constexpr size_t kTagFormatCount = 0 SONITAG_TAG_FORMATS(SONITAG_COUNT_ONE);
inline constexpr std::array<std::string_view, kContainerKindCount> kNamesInErrors = {
    SONITAG_CONTAINER_KINDS(SONITAG_SECOND)};
inline constexpr std::array<std::string_view, kTagFormatCount> kStoredFormatNames = {SONITAG_TAG_FORMATS(SONITAG_SECOND)};
#undef SONITAG_ENUMERATOR
#undef SONITAG_COUNT_ONE
#undef SONITAG_SECOND

// The kind's name in error texts: "Aac", "Mpc", "WavPack", ...
constexpr std::string_view name_in_errors(ContainerKind kind) { return kNamesInErrors[static_cast<size_t>(kind)]; }

// The format's name in a stored view: "APEv2", "ID3v2.4", "Vorbis comments", ...
constexpr std::string_view stored_format_name(TagFormat format) {
  return kStoredFormatNames[static_cast<size_t>(format)];
}

}  // namespace sonitag
