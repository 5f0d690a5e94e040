/*
 * Looks up a sound coding in a fixed table, from the top down; the result points into that table,
 * so it stays valid for the whole run and is not the caller's to free.
 */
#include "containers/apple_sound_codings.h"

namespace sonitag {

namespace {

// "raw " is unsigned 8-bit; "NONE" is AIFF-C's plain PCM, big-endian as AIFF's.
constexpr AppleSoundCoding kCodings[] = {
    {"NONE", "PCM", true, 0},         {"twos", "PCM", true, 0},         {"sowt", "PCM", true, 0},
    {"raw ", "PCM", true, 8},         {"in24", "PCM", true, 24},        {"in32", "PCM", true, 32},
    {"fl32", "IEEE float", true, 32}, {"FL32", "IEEE float", true, 32}, {"fl64", "IEEE float", true, 64},
    {"FL64", "IEEE float", true, 64}, {"alaw", "A-law", false, 8},      {"ulaw", "mu-law", false, 8},
    {"ALAW", "A-law", false, 8},      {"ULAW", "mu-law", false, 8},     {"ima4", "IMA ADPCM", false, 4},
};

}  // namespace

// Only the start of the input is compared, so bytes after the first four do not matter. Upper and
// lower case spellings have rows of their own.
const AppleSoundCoding* apple_sound_coding(ByteView type) {
  for (const AppleSoundCoding& coding : kCodings) {
    if (starts_with(type, coding.type)) return &coding;
  }
  return nullptr;
}

}  // namespace sonitag
