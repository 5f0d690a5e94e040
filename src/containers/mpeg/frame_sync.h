// The frame sync that starts every frame of MPEG audio and ADTS streams: a byte 0xFF, then a byte
// whose top three bits are set (11 sync bits). What the next bits say tells the two apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonitag::mpeg {

// How far past a leading ID3v2 tag a frame sync is looked for.
inline constexpr size_t kJunkSearchLimit = 1024;

// The byte after 0xFF in any frame sync.
constexpr bool is_frame_sync(uint8_t second) { return (second & 0xE0) == 0xE0; }

// ADTS: 12 sync bits and layer bits 00.
constexpr bool is_adts_sync(uint8_t second) { return (second & 0xF6) == 0xF0; }

// MPEG audio: every other frame sync.
constexpr bool is_mpeg_audio_sync(uint8_t second) { return is_frame_sync(second) && !is_adts_sync(second); }

}  // namespace sonitag::mpeg
