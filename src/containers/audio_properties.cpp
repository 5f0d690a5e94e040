/*
 * Dispatches through the kind's table row, whose reader's result or error returns unchanged.
 */
#include "containers/audio_properties.h"

#include "containers/container_table.h"

namespace sonitag {

Result<AudioProperties> read_audio_properties(ByteSource& source, ContainerKind kind) {
  return container_row(kind).read_properties(source, kind);
}

}  // namespace sonitag
