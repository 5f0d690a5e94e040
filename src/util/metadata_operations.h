// readMetadata and readMetadataFromBuffer: everything the file's headers and tags say; and
// writeMetadata and writeMetadataToBuffer, which change any of the common fields readMetadata
// gives, free-form fields and pictures.
#pragma once

#include <optional>
#include <string>

#include "containers/read_request.h"
#include "util/metadata_changes.h"
#include "util/metadata_record.h"
#include "util/operations.h"

namespace sonitag {

// What a caller's options ask of readMetadata.
struct MetadataOptions {
  PictureData pictures = PictureData::bytes;
  DurationScan duration = DurationScan::headers;
};

// The texts of `duration`, by DurationScan.
inline constexpr const char* kDurationTexts[] = {"headers", "exact"};

// The options a caller's record asks for, or nothing when its duration is none of kDurationTexts.
std::optional<MetadataOptions> metadata_options(const ApiMetadataOptions& given);

OpResult<MetadataRecord> read_metadata(const std::string& path, const MetadataOptions& options = {});
OpResult<MetadataRecord> read_metadata_from_buffer(Bytes audio, const MetadataOptions& options = {});

OpResult<void> write_metadata(const std::string& path, const MetadataChanges& changes, const WriteOptions& options);
OpResult<Bytes> write_metadata_to_buffer(Bytes audio, const MetadataChanges& changes, const WriteOptions& options);

}  // namespace sonitag
