// The attributes of an ASF file's tag objects: the five texts of the Content Description Object,
// the descriptors of the Extended Content Description Object and the description records of the
// Metadata and Metadata Library Objects, as one list; and those objects made from such a list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/bytes.h"
#include "containers/lib_error.h"
#include "containers/read_warning.h"

namespace sonitag::asf {

// The value types of the file, numbered as stored. GUIDs are only in Metadata Library records.
enum class ValueType : uint16_t { unicode = 0, bytes = 1, boolean = 2, dword = 3, qword = 4, word = 5, guid = 6 };

// The object an attribute was read from, or is written to.
enum class Home : uint8_t { content_description, extended, metadata, library };

struct Attribute {
  std::string name;
  ValueType type = ValueType::unicode;
  std::string text;     // unicode: UTF-8, without the terminating NUL
  uint64_t number = 0;  // boolean (0 or 1), dword, qword, word
  Bytes bytes;          // bytes, guid
  uint16_t language = 0;  // an index into the Language List Object (Metadata Library only)
  uint16_t stream = 0;    // the stream it describes; 0 for the file
  Home home = Home::extended;
  bool operator==(const Attribute&) const = default;
};

// The five texts of the Content Description Object, in their stored order.
inline constexpr std::string_view kDescriptionNames[] = {"Title", "Author", "Copyright", "Description", "Rating"};

// The attributes in the body of one tag object, appended to `out`. What does not decode ends the
// list there, with a warning at its offset (`offset` is the body's in the file).
void read_attributes(Home home, ByteView body, uint64_t offset, std::vector<Attribute>& out, ReadWarnings& warnings);

// The attributes a tag is written as, each in the object it can live in: the first text of each of
// the Content Description's names there, values of other types or of a stream or language, values
// too large for 16-bit sizes and the later values of a name in the Metadata Library Object (or the
// Metadata Object, where one was read from there and fits it), the rest in the Extended Content
// Description Object.
void place_attributes(std::vector<Attribute>& attributes);

// The whole object (its GUID and size included) that holds the attributes of `home`, or nothing
// when none lives there.
Result<std::optional<Bytes>> build_object(Home home, const std::vector<Attribute>& attributes);

}  // namespace sonitag::asf
