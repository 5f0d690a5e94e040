// The records the ten operations exchange with their callers, in their internal form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/bytes.h"

namespace sonitag {

struct ApiPosition {
  std::optional<uint32_t> no;
  std::optional<uint32_t> of;
  bool operator==(const ApiPosition&) const = default;
};

struct ApiImage {
  // Always given by a caller; none where a read described the picture without its bytes.
  std::optional<PictureBytes> data;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
  // The number of the bytes, given only where a read described the picture without them.
  std::optional<uint32_t> size = std::nullopt;
  bool operator==(const ApiImage&) const = default;
};

// Every field is optional; an absent field is left out of a JavaScript object and leaves the tag's
// items for it alone when written.
struct ApiAudioTags {
  std::optional<std::string> title;
  std::optional<std::vector<std::string>> artists;
  std::optional<std::string> album;
  std::optional<uint32_t> year;
  std::optional<std::string> genre;
  std::optional<ApiPosition> track;
  std::optional<std::vector<std::string>> album_artists;
  std::optional<std::string> comment;
  std::optional<ApiPosition> disc;
  std::optional<ApiImage> image;
  bool operator==(const ApiAudioTags&) const = default;
};

}  // namespace sonitag
