// readMetadata and readMetadataFromBuffer: everything the file's headers and tags say; and
// writeMetadata and writeMetadataToBuffer, which change any of the common fields readMetadata
// gives, free-form fields and pictures.
#pragma once

#include <string>

#include "util/metadata_changes.h"
#include "util/metadata_record.h"
#include "util/operations.h"

namespace sonitag {

OpResult<MetadataRecord> read_metadata(const std::string& path);
OpResult<MetadataRecord> read_metadata_from_buffer(Bytes audio);

OpResult<void> write_metadata(const std::string& path, const MetadataChanges& changes, const WriteOptions& options);
OpResult<Bytes> write_metadata_to_buffer(Bytes audio, const MetadataChanges& changes, const WriteOptions& options);

}  // namespace sonitag
