// One row per tag format: what readMetadata's common fields are called in it, how it stores a list
// of values, free-form fields and pictures, and how its covers are found. The format's own code
// lives in its folder; this table is the one place that ties those pieces to the formats.
#pragma once

#include <span>
#include <vector>

#include "containers/common_keys.h"
#include "containers/container_kind.h"
#include "containers/generic_tag.h"

namespace sonitag {

// How a format stores several values of one key.
enum class ListForm : uint8_t {
  items,       // an item a value: repeated Vorbis fields, NUL-separated texts of one ID3v2 frame,
               // data atoms of one MP4 atom, as the writers lay out several items of a key
  nul_joined,  // one item, its values separated by NUL (APE)
  one_text,    // one text, the values joined by "; ": the formats of one value a key (ID3v1, RIFF
               // INFO, AIFF text chunks)
};

// True for an item that gives `key` its value once the items of the key are gone (ID3v2's described
// comments): removing the key removes it too.
using ReadsAsKeyAlone = bool (*)(ItemKey key, const TagItem& item);

// Makes a list of pictures the pictures of a tag, where the format keeps pictures elsewhere than
// among the tag's pictures (APE's cover art items).
using SetPictures = void (*)(GenericTag& tag, std::vector<EmbeddedPicture> pictures);

struct TagFormatRow {
  TagFormat format;
  std::span<const CommonRow> common_keys = {};         // in priority order
  std::span<const CommonRow> shared_common_keys = {};  // after them: the names shared with another format
  BinaryText binary_text = nullptr;                    // null where the generic tag keeps them all as text
  BinaryValue binary_value = nullptr;                  // its inverse, for writing
  ListForm lists = ListForm::items;
  CustomFieldOf custom_field = nullptr;                // null where the format has no free-form fields
  ReadsAsKeyAlone reads_as_key_alone = nullptr;        // null where no item stands in for another
  // Items of native keys that give a mapped key its value where the tag has no item of the key
  // (ffmpeg's comment), and take every new value of it.
  std::span<const CommonRow> stand_ins = {};
  // Keys whose values Picard joins with "/" (in ID3v2.3), which no value of them holds.
  std::span<const ItemKey> slash_joined = {};
  // Null where the tag's pictures are what the format stores; else how they are stored.
  SetPictures set_pictures = nullptr;
  // ID3v2 keeps one picture of a kind and description: a later one replaces the earlier.
  bool one_picture_per_kind_and_description = false;
  // MP4 stores no kinds, and reads its first picture as the front cover: a front cover given
  // among other pictures is stored first.
  bool front_cover_first = false;
  // Whether the first picture of kind other stands in for a missing front cover: ffmpeg and lame
  // store covers so in ID3v2 and Vorbis comments. (MP4 stores no kind: its pictures read as other.)
  bool other_picture_is_cover = false;
};

const TagFormatRow& tag_format_row(TagFormat format);

}  // namespace sonitag
