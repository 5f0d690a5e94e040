// An ASF file's attributes as a generic tag, and back. Texts of the file and of no language are
// text items (the track and disc numbers split into their parts, a DWORD track number as its
// text), "WM/Picture" values are the tag's pictures, and every other value is a binary item that
// keeps its type, stream, language and object, so that it is written back as it was read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "containers/asf/asf_attributes.h"
#include "containers/common_keys.h"
#include "containers/generic_tag.h"

namespace sonitag::asf {

inline constexpr std::string_view kPictureName = "WM/Picture";

// The tag of a file's attributes; a reading that describes pictures keeps no image bytes.
GenericTag tag_of(const std::vector<Attribute>& attributes, TagReading reading);

// The attributes of a tag, in its order, placed in their objects (place_attributes).
std::vector<Attribute> attributes_of(const GenericTag& tag);

// The bytes of a binary item that keep an attribute whole, and the attribute of such bytes.
Bytes kept_bytes(const Attribute& attribute);
std::optional<Attribute> attribute_of_kept(std::string_view name, ByteView bytes);

// The text of a value that is a number, a flag or a text of a stream or language; nothing for bytes.
std::optional<std::string> text_of_value(const Attribute& attribute);

}  // namespace sonitag::asf
