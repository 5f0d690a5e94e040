// Recognising the container kind of a file from its leading bytes alone, by the signatures in the
// rows of the container table.
#pragma once

#include <optional>

#include "containers/byte_source.h"
#include "containers/container_kind.h"

namespace sonitag {

// The kind of the source, or nothing when no signature matches. Running out of data only makes a
// signature fail; an I/O failure is an error.
Result<std::optional<ContainerKind>> identify(ByteSource& source);

}  // namespace sonitag
