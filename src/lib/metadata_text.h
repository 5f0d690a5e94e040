// readMetadata's object as JSON text, which one call of the record maker parses into the whole
// object: one string crosses the boundary instead of a value, key and property for each field.
#pragma once

#include <string>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/bytes.h"
#include "util/metadata_record.h"

namespace sonitag::lib {

struct MetadataText {
  // The object with its present fields in record order; each `data` holds the index of its bytes
  // in `buffers`, and `audio.durationMs`, when present, 0 in place of the number.
  std::string json;
  // Bytes still in the record, one of the two set: the common image first, where there is one,
  // as a stored picture that is that image has its index too.
  struct Source {
    Bytes* bytes = nullptr;
    PictureBytes* picture = nullptr;
  };
  std::vector<Source> buffers;
};

// Leaves the record as it was; `buffers` points into it.
MetadataText metadata_text(MetadataRecord& record);

}  // namespace sonitag::lib
