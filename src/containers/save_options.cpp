/*
 * Computes tag padding from the tag, room and audio sizes.
 */
#include "containers/save_options.h"

#include <algorithm>

namespace sonitag {

namespace {

constexpr uint64_t kLeastRoom = 1024;
constexpr uint64_t kMostNewRoom = 256 * 1024;
constexpr uint64_t kMostKeptBase = 1024 * 1024;

}  // namespace

uint64_t new_room(uint64_t audio_size) { return std::min(kMostNewRoom, kLeastRoom + audio_size / 1000); }

uint64_t padding_to_reuse(uint64_t room, uint64_t content, uint64_t audio_size) {
  // Comparing first keeps the unsigned subtraction from wrapping; room 5000 and content 4000 give
  // 1000.
  if (content <= room && room - content <= kMostKeptBase + audio_size / 100) return room - content;
  return new_room(audio_size);
}

}  // namespace sonitag
