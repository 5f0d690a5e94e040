// What a readMetadata task hands to the JavaScript thread: the record, with the work that needs
// no JavaScript done on the worker, so that the JavaScript thread, which settles every call, only
// converts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "util/metadata_record.h"
#include "util/operations.h"

namespace sonitag::lib {

// Where a stored picture sits in the record: its tag and its place in that tag's pictures.
struct PicturePlace {
  size_t tag = 0;
  size_t picture = 0;
};

struct MetadataOutcome {
  MetadataRecord record;
  // The stored picture whose bytes the common image holds too. The image's own copy is then
  // already given up: its Buffer is to be the picture's.
  std::optional<PicturePlace> image_place;
};

OpResult<MetadataOutcome> read_metadata_outcome(const std::string& path);
OpResult<MetadataOutcome> read_metadata_outcome_from_buffer(Bytes audio);

}  // namespace sonitag::lib
