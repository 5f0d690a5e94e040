// What writeMetadata is asked to change in a file's tags, and how it saves them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/save_options.h"
#include "util/metadata_record.h"

namespace sonitag {

// A picture to store: its kind (the ID3v2 picture type numbers, 3 the front cover) and bytes.
struct ApiPicture {
  uint8_t kind = 0;
  PictureBytes data;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
  bool operator==(const ApiPicture&) const = default;
};

// A free-form field by name: its values, or none to remove it.
struct CustomChange {
  std::string name;
  std::optional<std::vector<std::string>> values;
  bool operator==(const CustomChange&) const = default;
};

// The fields of readMetadata's common record, each given a value, null, or left out: `set` holds
// those given a value; `removed` those given null, as fields that are there whatever they hold (a
// position's number and total, and a group's fields, one by one). A field in neither is kept as
// stored.
struct MetadataChanges {
  CommonFields set;
  CommonFields removed;
  // The pictures that replace every picture of a tag (none for null), in order.
  std::optional<std::vector<ApiPicture>> pictures;
  std::vector<CustomChange> custom;  // in the order given
  bool operator==(const MetadataChanges&) const = default;
};

// What happens to the tags of a file beside its primary tag.
enum class OtherTags : uint8_t {
  update,  // a field written is written to every tag whose format has a place for it
  keep,    // they are saved as they were read
  remove,  // they are removed
};

struct WriteOptions {
  uint8_t id3v2_version = 0;  // 3 or 4; 0: the version of the file's ID3v2 tag, 2.4 for a new one
  OtherTags other_tags = OtherTags::update;
  Padding padding = Padding::reuse;
  bool operator==(const WriteOptions&) const = default;
};

}  // namespace sonitag
