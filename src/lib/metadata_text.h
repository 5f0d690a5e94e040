// readMetadata's values as the JSON text of one array, from which one call of the record maker
// builds the whole object: one string crosses the boundary instead of a value, key and property
// for each field.
#pragma once

#include <string>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/bytes.h"
#include "util/metadata_record.h"

namespace sonitag::lib {

struct MetadataText {
  // The values in the order the maker takes them, null for each absent one; the duration is not
  // among them (a double goes over as itself), and each Buffer is its index in `buffers`.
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

// The source of the maker: a function of the text, the duration (or undefined) and the Buffers
// that gives the object with its present fields in record order.
std::string metadata_maker_source();

}  // namespace sonitag::lib
