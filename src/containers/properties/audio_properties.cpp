/*
 * Gives default AudioProperties for any source and kind, reading nothing.
 */
#include "containers/properties/audio_properties.h"

namespace sonitag {

Result<AudioProperties> read_audio_properties(ByteSource&, ContainerKind) { return AudioProperties{}; }

}  // namespace sonitag
