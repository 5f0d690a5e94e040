#include "containers/identify.h"

#include <span>

namespace sonitag {

namespace {

constexpr size_t kWindowSize = 36;

// An MPEG frame sync of 11 bits; ADTS has 12 sync bits and layer bits 00.
ContainerKind classify_sync(uint8_t second) {
  return (second & 0x16) == 0x10 ? ContainerKind::aac : ContainerKind::mpeg;
}

// The text at an offset that names the kind within a family of files.
struct FormType {
  size_t at;
  std::string_view text;
  ContainerKind kind;
};

// A family of files that start with the same magic text, in a window of at least `window_size`
// bytes: the first form type found decides the kind; a file of the family with none of them is of
// no known kind.
struct Family {
  std::string_view magic;
  size_t window_size;
  std::span<const FormType> types;
};

constexpr FormType kAiffTypes[] = {{8, "AIFF", ContainerKind::aiff}, {8, "AIFC", ContainerKind::aiff}};
constexpr FormType kApeTypes[] = {{0, "MAC", ContainerKind::ape}};
constexpr FormType kOggTypes[] = {
    {29, "vorbis", ContainerKind::vorbis}, {28, "OpusHead", ContainerKind::opus}, {28, "Speex   ", ContainerKind::speex}};
constexpr FormType kWavTypes[] = {{8, "WAVE", ContainerKind::wav}};
constexpr FormType kFlacTypes[] = {{0, "fLaC", ContainerKind::flac}};
constexpr FormType kWavPackTypes[] = {{0, "wvpk", ContainerKind::wavpack}};

constexpr Family kFamilies[] = {
    {"FORM", 12, kAiffTypes}, {"MAC", 3, kApeTypes},  {"OggS", 36, kOggTypes},
    {"RIFF", 12, kWavTypes},  {"fLaC", 4, kFlacTypes}, {"wvpk", 4, kWavPackTypes},
};

// The family whose magic the file starts with, or null (the general tests run then).
const Family* family_of(ByteView w) {
  for (const Family& family : kFamilies) {
    if (w.size() >= family.window_size && starts_with(w, family.magic)) return &family;
  }
  return nullptr;
}

// The kind within a family: the first form type found, or no known kind.
std::optional<ContainerKind> kind_in(const Family& family, ByteView w) {
  for (const FormType& type : family.types) {
    if (equals_at(w, type.at, type.text)) return type.kind;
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

  if (const Family* family = family_of(w)) return kind_in(*family, w);
  if (w[0] == 0xFF && w.size() >= 2 && w[1] >= 0xE0) return std::optional(classify_sync(w[1]));
  if (w.size() >= 8 && equals_at(w, 4, "ftyp")) return std::optional(ContainerKind::mp4);
  if (starts_with(w, "MPCK") || starts_with(w, "MP+")) return std::optional(ContainerKind::musepack);
  if (w.size() >= 10 && starts_with(w, "ID3")) return after_id3v2(source, w);
  return std::optional<ContainerKind>();
}

}  // namespace sonitag
