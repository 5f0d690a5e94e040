// A generic tag as the record that reading returns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "containers/generic_tag.h"
#include "util/api_record.h"

namespace sonitag {

ApiAudioTags tags_from_tag(const GenericTag& tag);
// The same, using the tag up: its front cover's bytes move into the record.
ApiAudioTags tags_from_tag(GenericTag&& tag);

// Where the cover that reading gives sits among the tag's pictures: the first front cover, else,
// in the formats whose taggers store it so, the first picture of kind other.
std::optional<size_t> front_cover_at(const GenericTag& tag);

// The front cover as a record's image, its bytes moved out of the tag.
std::optional<ApiImage> take_cover(GenericTag& tag);

// Every item of `key` split at commas (and at the NUL characters that separate the values of an
// APE item), each piece trimmed of white space, empty pieces kept.
std::vector<std::string> list_from_items(const GenericTag& tag, ItemKey key);

}  // namespace sonitag
