/*
 * Starts from an edit that changes nothing, which an empty set gives back, and composes each tag's
 * edit onto the result so far.
 */
#include "util/save_audio.h"

#include "containers/save_tag.h"

namespace sonitag {

Result<Edit> save_audio(const AudioTagSet& set, ByteSource& file, const SaveOptions& options) {
  Edit saved = Edit::unchanged(file.size());
  for (const GenericTag& tag : set.tags) {
    EditSource current(file, saved);
    SONITAG_ASSIGN(Edit next, save_tag(tag, current, options));
    saved = Edit::compose(std::move(saved), std::move(next));
  }
  return saved;
}

}  // namespace sonitag
