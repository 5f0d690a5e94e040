/*
 * Reads a file or buffer and, when the common image has the same bytes as a stored picture, notes
 * that picture's place and gives the image's copy back to the byte pool.
 */
#include "lib/metadata_outcome.h"

#include <utility>
#include <vector>

#include "containers/byte_pool.h"
#include "util/metadata_operations.h"

namespace sonitag::lib {

namespace {

// Searches tags, then pictures, in order; the first match wins. Indexes stay valid when the record
// is moved, whereas a reference to a local record would not.
std::optional<PicturePlace> stored_place(const MetadataRecord& record, const Bytes& data) {
  for (size_t t = 0; t < record.tags.size(); ++t) {
    const std::vector<StoredPicture>& pictures = record.tags[t].pictures;
    for (size_t p = 0; p < pictures.size(); ++p) {
      if (pictures[p].data == data) return PicturePlace{t, p};
    }
  }
  return std::nullopt;
}

OpResult<MetadataOutcome> outcome_of(OpResult<MetadataRecord> read) {
  if (!read.ok()) return fail(std::move(read).error());
  MetadataOutcome outcome{std::move(read).value(), std::nullopt};
  std::optional<ApiImage>& image = outcome.record.common.tags.image;
  if (image.has_value()) {
    // Must precede give_back, since the search compares the image's bytes.
    outcome.image_place = stored_place(outcome.record, image->data);
    if (outcome.image_place.has_value()) byte_pool::give_back(std::move(image->data));
  }
  return outcome;
}

}  // namespace

OpResult<MetadataOutcome> read_metadata_outcome(const std::string& path) { return outcome_of(read_metadata(path)); }

OpResult<MetadataOutcome> read_metadata_outcome_from_buffer(Bytes audio) {
  return outcome_of(read_metadata_from_buffer(std::move(audio)));
}

}  // namespace sonitag::lib
