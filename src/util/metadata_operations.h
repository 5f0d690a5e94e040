// readMetadata and readMetadataFromBuffer: everything the file's headers and tags say.
#pragma once

#include <string>

#include "util/metadata_record.h"
#include "util/operations.h"

namespace sonitag {

OpResult<MetadataRecord> read_metadata(const std::string& path);
OpResult<MetadataRecord> read_metadata_from_buffer(Bytes audio);

}  // namespace sonitag
