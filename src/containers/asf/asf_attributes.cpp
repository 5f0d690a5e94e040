/*
 * Converts between the bodies of four ASF tag objects and one list of attributes. read_attributes
 * appends what an object holds and marks each attribute with its home; place_attributes then picks
 * the object each one is to be written to; build_object, called for one home at a time, writes the
 * attributes marked with it. Placing has to come before building, because build_object narrows
 * some sizes to 16 bits without a test and relies on the homes to keep larger values out. The home
 * also decides how wide a boolean is written.
 */
#include "containers/asf/asf_attributes.h"

#include <algorithm>
#include <limits>
#include <set>

#include "containers/asf/asf_guids.h"
#include "containers/asf/asf_objects.h"
#include "containers/text_encoding.h"

namespace sonitag::asf {

namespace {

constexpr size_t kU16Max = std::numeric_limits<uint16_t>::max();

LibError asf_error(const char* description) { return LibError::decode(ContainerKind::asf, description); }

std::string text_of_utf16(ByteView bytes) {
  std::string text = utf16_to_utf8(bytes, Utf16Order::little_endian);
  // Writers end the texts with a NUL, some with more than one.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The two zero bytes are the terminating NUL, and callers count them in the stored sizes and
// limits. The longest text that fits a 16-bit size is therefore 32,766 code units, 65,534 bytes in
// all.
Bytes utf16_of(std::string_view text) {
  Bytes bytes = utf8_to_utf16(text, Utf16Order::little_endian, false);
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The value of `type` in `data`; nothing where its size does not fit the type.
std::optional<Attribute> value_of(ValueType type, ByteView data) {
  Attribute attribute;
  attribute.type = type;
  ByteReader reader(data);
  switch (type) {
    case ValueType::unicode:
      attribute.text = text_of_utf16(data);
      return attribute;
    case ValueType::bytes:
      attribute.bytes.assign(data.begin(), data.end());
      return attribute;
    case ValueType::guid:
      if (data.size() != 16) return std::nullopt;
      attribute.bytes.assign(data.begin(), data.end());
      return attribute;
    case ValueType::boolean:
      // Four bytes in the Extended Content Description Object, two in the others.
      if (data.size() == 4) attribute.number = *reader.read_u32_le() != 0;
      else if (data.size() == 2) attribute.number = *reader.read_u16_le() != 0;
      else return std::nullopt;
      return attribute;
    case ValueType::dword:
      // The size is tested first, so the read that follows cannot fail and its result can be used
      // without a check.
      if (data.size() != 4) return std::nullopt;
      attribute.number = *reader.read_u32_le();
      return attribute;
    case ValueType::qword:
      if (data.size() != 8) return std::nullopt;
      attribute.number = *reader.read_u64_le();
      return attribute;
    case ValueType::word:
      if (data.size() != 2) return std::nullopt;
      attribute.number = *reader.read_u16_le();
      return attribute;
  }
  // Reached only for a number outside the enum; next_attribute refuses those before its cast.
  return std::nullopt;
}

// The reverse of value_of. A boolean takes four bytes in the Extended Content Description Object
// and two elsewhere, so the home has to be final before the data is written.
Bytes data_of(const Attribute& attribute) {
  Bytes data;
  ByteWriter writer(data);
  switch (attribute.type) {
    case ValueType::unicode: return utf16_of(attribute.text);
    case ValueType::bytes:
    case ValueType::guid: return attribute.bytes;
    case ValueType::boolean:
      if (attribute.home == Home::extended) writer.put_u32_le(attribute.number != 0);
      else writer.put_u16_le(attribute.number != 0);
      break;
    case ValueType::dword: writer.put_u32_le(static_cast<uint32_t>(attribute.number)); break;
    case ValueType::qword: put_u64_le(writer, attribute.number); break;
    case ValueType::word: writer.put_u16_le(static_cast<uint16_t>(attribute.number)); break;
  }
  return data;
}

void read_content_description(ByteView body, std::vector<Attribute>& out) {
  ByteReader reader(body);
  uint16_t lengths[5];
  // The five lengths stand together ahead of the texts, so they are kept until their text comes
  // up. A length that is missing counts as zero, which leads to an empty text.
  for (uint16_t& length : lengths) length = reader.read_u16_le().value_or(0);
  for (size_t i = 0; i < 5; ++i) {
    std::optional<ByteView> text = reader.take(lengths[i]);
    if (!text) return;
    Attribute attribute;
    attribute.name = kDescriptionNames[i];
    attribute.text = text_of_utf16(*text);
    attribute.home = Home::content_description;
    // The object has a slot for each of the five texts whether used or not, so an empty one is no
    // attribute.
    if (!attribute.text.empty()) out.push_back(std::move(attribute));
  }
}

// One descriptor of the Extended Content Description Object, or one record of the Metadata or
// Metadata Library Object.
std::optional<Attribute> next_attribute(Home home, ByteReader& reader) {
  // A descriptor has its name between the name's length and the type, while a record gives all its
  // lengths before the name, so the two need separate reading orders.
  if (home == Home::extended) {
    auto name_length = reader.read_u16_le();
    if (!name_length) return std::nullopt;
    auto name = reader.take(*name_length);
    auto type = reader.read_u16_le();
    auto data_length = reader.read_u16_le();
    if (!name || !type || !data_length) return std::nullopt;
    auto data = reader.take(*data_length);
    if (!data || *type > static_cast<uint16_t>(ValueType::word)) return std::nullopt;
    auto attribute = value_of(static_cast<ValueType>(*type), *data);
    if (attribute) attribute->name = text_of_utf16(*name);
    return attribute;
  }
  auto language = reader.read_u16_le();
  auto stream = reader.read_u16_le();
  auto name_length = reader.read_u16_le();
  auto type = reader.read_u16_le();
  auto data_length = reader.read_u32_le();
  if (!language || !stream || !name_length || !type || !data_length) return std::nullopt;
  auto name = reader.take(*name_length);
  auto data = name ? reader.take(*data_length) : std::nullopt;
  // GUID is the highest type number and is accepted in library records alone; in the Metadata
  // Object the range ends at word.
  const auto last_type = home == Home::library ? ValueType::guid : ValueType::word;
  if (!data || *type > static_cast<uint16_t>(last_type)) return std::nullopt;
  auto attribute = value_of(static_cast<ValueType>(*type), *data);
  if (!attribute) return std::nullopt;
  attribute->name = text_of_utf16(*name);
  // Only the library object gives this field a meaning. A value found in a metadata record is
  // dropped, so that place_attributes does not take the attribute for one with a language.
  attribute->language = home == Home::library ? *language : 0;
  attribute->stream = *stream;
  return attribute;
}

// Whether the attribute could go somewhere other than the library object, which alone takes GUIDs
// and languages and has 32-bit data sizes. The sizes tested include the terminating NULs.
bool fits_u16_sizes(const Attribute& attribute) {
  return attribute.type != ValueType::guid && attribute.language == 0 && utf16_of(attribute.name).size() <= kU16Max &&
         data_of(attribute).size() <= kU16Max;
}

}  // namespace

void read_attributes(Home home, ByteView body, uint64_t offset, std::vector<Attribute>& out, ReadWarnings& warnings) {
  if (home == Home::content_description) return read_content_description(body, out);
  ByteReader reader(body);
  // A body too short to hold the count is read as one without attributes.
  const uint16_t count = reader.read_u16_le().value_or(0);
  for (uint16_t i = 0; i < count; ++i) {
    // Noted before reading, so that the warning gives the file offset where the bad attribute
    // begins.
    const uint64_t at = offset + reader.position();
    std::optional<Attribute> attribute = next_attribute(home, reader);
    if (!attribute) {
      warnings.push_back(warning_of(asf_error("Failed to read ASF attribute"), at));
      return;
    }
    attribute->home = home;
    out.push_back(std::move(*attribute));
  }
}

void place_attributes(std::vector<Attribute>& attributes) {
  // Sets, not lists: a tag may hold as many attributes as its objects can count.
  std::set<std::string_view> described, extended;
  auto seen = [](const std::set<std::string_view>& names, std::string_view name) { return names.contains(name); };
  // The sets hold views into the attributes' names, so the loop may change homes but must not
  // rename, move or add attributes.
  for (Attribute& attribute : attributes) {
    const bool of_file = attribute.stream == 0 && attribute.language == 0;
    const bool descriptive = std::find(std::begin(kDescriptionNames), std::end(kDescriptionNames), attribute.name) !=
                             std::end(kDescriptionNames);
    if (descriptive && of_file && attribute.type == ValueType::unicode && !seen(described, attribute.name) &&
        utf16_of(attribute.text).size() <= kU16Max) {
      attribute.home = Home::content_description;
      // Marked only once it is placed: a text too large for this object does not use up its name,
      // and a later, shorter one can still go here.
      described.insert(attribute.name);
    } else if (!fits_u16_sizes(attribute)) {
      attribute.home = Home::library;
    } else if (of_file && !seen(extended, attribute.name)) {
      // The first value of a name for the whole file goes here. A second one finds its name in the
      // set and falls through to the library object.
      attribute.home = Home::extended;
      extended.insert(attribute.name);
    } else {
      // A value about one stream stays in the Metadata Object if it was read from there; whatever
      // else gets this far goes to the library object.
      attribute.home = attribute.home == Home::metadata && attribute.stream != 0 ? Home::metadata : Home::library;
    }
  }
}

Result<std::optional<Bytes>> build_object(Home home, const std::vector<Attribute>& attributes) {
  Bytes body;
  ByteWriter writer(body);
  size_t count = 0;
  if (home == Home::content_description) {
    // Gathered by slot, since the list may be in another order than the stored one. A slot without
    // an attribute stays empty and is written with length 0.
    Bytes texts[5];
    for (const Attribute& attribute : attributes) {
      if (attribute.home != home) continue;
      for (size_t i = 0; i < 5; ++i) {
        if (attribute.name == kDescriptionNames[i]) texts[i] = utf16_of(attribute.text);
      }
      ++count;
    }
    for (const Bytes& text : texts) writer.put_u16_le(static_cast<uint16_t>(text.size()));
    for (const Bytes& text : texts) writer.put_bytes(text);
  } else {
    writer.put_u16_le(0);  // the count, filled in below
    for (const Attribute& attribute : attributes) {
      if (attribute.home != home) continue;
      // The count field has 16 bits, so the 65,536th attribute fails the build instead of wrapping
      // the count to zero.
      if (++count > kU16Max) return fail(LibError::oversized());
      const Bytes name = utf16_of(attribute.name);
      const Bytes data = data_of(attribute);
      // Name sizes have 16 bits in all three objects, data sizes 32 bits in the two with records.
      // The 16-bit data size of a descriptor is not tested here; fits_u16_sizes covers it during
      // placing.
      if (name.size() > kU16Max || data.size() > std::numeric_limits<uint32_t>::max()) return fail(LibError::oversized());
      if (home == Home::extended) {
        writer.put_u16_le(static_cast<uint16_t>(name.size()));
        writer.put_bytes(name);
        writer.put_u16_le(static_cast<uint16_t>(attribute.type));
        writer.put_u16_le(static_cast<uint16_t>(data.size()));
      } else {
        writer.put_u16_le(attribute.language);
        writer.put_u16_le(attribute.stream);
        writer.put_u16_le(static_cast<uint16_t>(name.size()));
        writer.put_u16_le(static_cast<uint16_t>(attribute.type));
        writer.put_u32_le(static_cast<uint32_t>(data.size()));
        writer.put_bytes(name);
      }
      writer.put_bytes(data);
    }
    // Little-endian like the other numbers: a count of 300, 0x012C, is stored as 2C 01. The two
    // bytes exist because the placeholder was written first.
    body[0] = static_cast<uint8_t>(count & 0xFF);
    body[1] = static_cast<uint8_t>(count >> 8);
  }
  // No object is made when nothing lives in this home, so the caller gets nothing rather than an
  // object with an empty list.
  if (count == 0) return std::optional<Bytes>();
  // Indexed by the value of Home, so this list and that enum have to keep the same order.
  static constexpr ObjectId kIds[] = {ObjectId::content_description, ObjectId::extended_content_description,
                                      ObjectId::metadata, ObjectId::metadata_library};
  const Guid& id = guid_of(kIds[static_cast<size_t>(home)]);
  Bytes object(id.begin(), id.end());
  ByteWriter object_writer(object);
  // The stored size covers the object's own header as well as the body.
  put_u64_le(object_writer, kObjectHeaderSize + body.size());
  object_writer.put_bytes(body);
  return std::optional<Bytes>(std::move(object));
}

}  // namespace sonitag::asf
