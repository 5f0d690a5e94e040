// Container kinds, tag formats, and which tag formats each kind carries.
#pragma once

#include <string_view>

namespace sonitag {

enum class ContainerKind { aac, aiff, ape, flac, mpeg, mp4, musepack, opus, vorbis, speex, wav, wavpack };

// Numbered in this order wherever a tag format is stored as a number.
enum class TagFormat { ape, id3v1, id3v2, mp4_ilst, vorbis_comments, riff_info, aiff_text };

TagFormat primary_tag_format(ContainerKind kind);

// True for exactly the tag formats a container kind reads and writes back.
bool supports(ContainerKind kind, TagFormat format);

// The name used in decoding and encoding error texts ("Aac", "Mpc", "WavPack", ...).
std::string_view container_name(ContainerKind kind);

}  // namespace sonitag
