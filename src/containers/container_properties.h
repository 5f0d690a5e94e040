// The readers of each container's stream headers, one per file of this folder. The container
// table ties them to the kinds; read_audio_properties calls the one of the kind's row.
#pragma once

#include "containers/byte_source.h"
#include "containers/container_kind.h"
#include "containers/audio_properties.h"

namespace sonitag::properties {

Result<AudioProperties> read_mpeg(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_adts(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_flac(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_mp4(ByteSource& source, ContainerKind kind);
// Vorbis, Opus and Speex in Ogg.
Result<AudioProperties> read_ogg(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_wav(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_aiff(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_monkeys_audio(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_wavpack(ByteSource& source, ContainerKind kind);
Result<AudioProperties> read_musepack(ByteSource& source, ContainerKind kind);

}  // namespace sonitag::properties
