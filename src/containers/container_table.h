// One row per container kind: its name, its primary tag format, the tag formats it carries with
// the writer of each, the reader of all its tags and the reader of its audio properties. The readers and writers live in the folders
// of the containers and formats; this table is the one place that ties them to the kinds.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "containers/byte_source.h"
#include "containers/container_kind.h"
#include "containers/edit.h"
#include "containers/generic_tag.h"
#include "containers/audio_properties.h"

namespace sonitag {

// Every tag of a file of the kind, in file order, with their stored views when asked.
using ReadTags = Result<std::vector<GenericTag>> (*)(ByteSource& file, ContainerKind kind, StoredView view);
// The audio properties of a file of the kind, from its stream headers.
using ReadProperties = Result<AudioProperties> (*)(ByteSource& file, ContainerKind kind);
// One tag saved into a file of the kind, as an edit of the file.
using SaveTag = Result<Edit> (*)(const GenericTag& tag, ByteSource& file, ContainerKind kind);

struct CarriedFormat {
  TagFormat format;
  SaveTag save;
};

// The formats a kind carries: at most three.
struct CarriedFormats {
  std::array<CarriedFormat, 3> formats{};
  size_t count = 0;
  constexpr std::span<const CarriedFormat> list() const { return {formats.data(), count}; }
};

struct ContainerRow {
  ContainerKind kind;
  std::string_view name;  // in decoding and encoding error texts ("Aac", "Mpc", "WavPack", ...)
  TagFormat primary;
  ReadTags read_tags;
  CarriedFormats carries;
  ReadProperties read_properties;
};

const ContainerRow& container_row(ContainerKind kind);

TagFormat primary_tag_format(ContainerKind kind);

// True for exactly the tag formats a container kind reads and writes back.
bool supports(ContainerKind kind, TagFormat format);

// The writer of `format` in a file of `kind`, or null when the kind does not carry the format.
SaveTag writer_of(ContainerKind kind, TagFormat format);

std::string_view container_name(ContainerKind kind);

}  // namespace sonitag
