#include "containers/identify.h"

namespace sonitag {

namespace {

constexpr size_t kWindowSize = 36;

// An MPEG frame sync of 11 bits; ADTS has 12 sync bits and layer bits 00.
ContainerKind classify_sync(uint8_t second) {
  return (second & 0x16) == 0x10 ? ContainerKind::aac : ContainerKind::mpeg;
}

// The test the first byte selects: nothing when it does not apply (the general tests run then),
// else its verdict, which may be "unknown".
std::optional<std::optional<ContainerKind>> by_first_byte(ByteView w) {
  constexpr std::optional<ContainerKind> unknown;
  switch (w[0]) {
    case 'F':
      if (w.size() >= 12 && starts_with(w, "FORM")) {
        if (equals_at(w, 8, "AIFF") || equals_at(w, 8, "AIFC")) return ContainerKind::aiff;
        return unknown;
      }
      break;
    case 'M':
      if (starts_with(w, "MAC")) return ContainerKind::ape;
      break;
    case 'O':
      if (w.size() >= 36 && starts_with(w, "OggS")) {
        if (equals_at(w, 29, "vorbis")) return ContainerKind::vorbis;
        if (equals_at(w, 28, "OpusHead")) return ContainerKind::opus;
        if (equals_at(w, 28, "Speex   ")) return ContainerKind::speex;
        return unknown;
      }
      break;
    case 'R':
      if (w.size() >= 12 && starts_with(w, "RIFF")) {
        if (equals_at(w, 8, "WAVE")) return ContainerKind::wav;
        return unknown;
      }
      break;
    case 'f':
      if (starts_with(w, "fLaC")) return ContainerKind::flac;
      break;
    case 'w':
      if (starts_with(w, "wvpk")) return ContainerKind::wavpack;
      break;
    case 0xFF:
      if (w.size() >= 2 && w[1] >= 0xE0) return classify_sync(w[1]);
      break;
    default:
      break;
  }
  return std::nullopt;
}

// What follows a leading ID3v2 tag that starts at offset 0.
Result<std::optional<ContainerKind>> after_id3v2(ByteSource& source, ByteView w) {
  uint32_t size = 0;
  for (size_t i = 6; i < 10; ++i) size = (size << 7) | (w[i] & 0x7F);
  uint64_t end = 10 + static_cast<uint64_t>(size);

  SONITAG_ASSIGN(Bytes head, source.read_at(end, 4));
  head.resize(4, 0);
  if (starts_with(head, "MAC")) return std::optional(ContainerKind::ape);
  if (starts_with(head, "fLaC")) return std::optional(ContainerKind::flac);
  if (starts_with(head, "MPCK") || starts_with(head, "MP+")) return std::optional(ContainerKind::musepack);

  // A byte of at least 0xE0 right after a 0xFF byte, within the junk search limit.
  SONITAG_ASSIGN(Bytes junk, source.read_at(end, kJunkSearchLimit));
  for (size_t i = 1; i < junk.size(); ++i) {
    if (junk[i - 1] == 0xFF && junk[i] >= 0xE0) return std::optional(classify_sync(junk[i]));
  }
  return std::optional<ContainerKind>();
}

}  // namespace

Result<std::optional<ContainerKind>> identify(ByteSource& source) {
  SONITAG_ASSIGN(Bytes window, source.read_at(0, kWindowSize));
  if (window.empty()) return std::optional<ContainerKind>();
  ByteView w(window);

  if (auto verdict = by_first_byte(w)) return *verdict;
  if (w.size() >= 8 && equals_at(w, 4, "ftyp")) return std::optional(ContainerKind::mp4);
  if (starts_with(w, "MPCK") || starts_with(w, "MP+")) return std::optional(ContainerKind::musepack);
  if (w.size() >= 10 && starts_with(w, "ID3")) return after_id3v2(source, w);
  return std::optional<ContainerKind>();
}

}  // namespace sonitag
