#include "util/save_audio.h"

#include "containers/save_tag.h"

namespace sonitag {

Result<Bytes> save_audio(const AudioTagSet& set, const Bytes& destination) {
  std::optional<Bytes> saved;
  for (const GenericTag& tag : set.tags) {
    SONITAG_ASSIGN(Bytes next, save_tag(tag, saved ? *saved : destination));
    saved = std::move(next);
  }
  return saved ? std::move(*saved) : destination;
}

}  // namespace sonitag
