// Recognising the container kind of a file from its leading bytes alone.
#pragma once

#include <optional>

#include "containers/byte_source.h"
#include "containers/container_kind.h"

namespace sonitag {

// How far past a leading ID3v2 tag a frame sync is searched for.
inline constexpr size_t kJunkSearchLimit = 1024;

// The kind of the source, or nothing when no signature matches. Running out of data only makes a
// signature fail; an I/O failure is an error.
Result<std::optional<ContainerKind>> identify(ByteSource& source);

}  // namespace sonitag
