/*
 * Converts between the flat list of ASF attributes and the generic tag. On reading, tag_of makes
 * pictures, mapped texts and number pairs of the attributes, and wraps whatever does not fit these
 * as an unknown item. On writing, attributes_of turns items and pictures back into attributes and
 * has place_attributes finish the list. kept_bytes and attribute_of_kept are the two halves of one
 * private layout, through which an attribute's home, language, stream and type survive the trip
 * through a binary item.
 */
#include "containers/asf/asf_tag.h"

#include <algorithm>
#include <array>

#include "containers/asf/asf_objects.h"
#include "containers/number_pair.h"
#include "containers/number_text.h"
#include "containers/picture_data.h"
#include "containers/text_encoding.h"

namespace sonitag::asf {

namespace {

// 1 + 2 + 2 + 2 bytes, as kept_bytes writes them; attribute_of_kept finds the payload by this
// number, so the two change together.
constexpr size_t kKeptHeaderSize = 7;  // object, language, stream, type

bool is_number(ValueType type) {
  return type == ValueType::boolean || type == ValueType::dword || type == ValueType::qword || type == ValueType::word;
}

// The length of a NUL-terminated UTF-16 text at the start of `bytes`, its NUL included.
std::optional<size_t> utf16z_length(ByteView bytes) {
  // Whole 16-bit units are compared, so a zero high byte followed by a zero low byte is not taken
  // for the end: 41 00 00 00 gives 4, not 3. An odd last byte is ignored.
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    if (bytes[at] == 0 && bytes[at + 1] == 0) return at + 2;
  }
  return std::nullopt;
}

std::string utf16_text(ByteView bytes) {
  // The last two bytes are the NUL that utf16z_length counted in; a view too short to hold one
  // gives an empty text.
  return utf16_to_utf8(bytes.first(bytes.size() >= 2 ? bytes.size() - 2 : 0), Utf16Order::little_endian);
}

void put_utf16z(ByteWriter& writer, std::string_view text) {
  writer.put_bytes(utf8_to_utf16(text, Utf16Order::little_endian, false));
  writer.put_u16_le(0);
}

// A "WM/Picture" value: the picture type, the size of the image, its mime type and description as
// NUL-terminated UTF-16 texts, and the image, whose bytes are left in `image`.
std::optional<EmbeddedPicture> picture_of(ByteView value, PictureData pictures, ByteView& image) {
  ByteReader reader(value);
  auto kind = reader.read_u8();
  auto size = reader.read_u32_le();
  if (!kind || !size) return std::nullopt;
  // From here each step runs only if the one before it succeeded, so the single check of the data
  // at the end covers a missing NUL as well as an image cut short.
  auto mime_length = utf16z_length(reader.rest());
  auto mime = mime_length ? reader.take(*mime_length) : std::nullopt;
  auto description_length = mime ? utf16z_length(reader.rest()) : std::nullopt;
  auto description = description_length ? reader.take(*description_length) : std::nullopt;
  auto data = description ? reader.take(*size) : std::nullopt;
  if (!data) return std::nullopt;
  EmbeddedPicture picture;
  picture.kind = *kind;
  keep_picture_data(picture, *data, pictures);
  // A view into the attribute's own bytes, set on success only; it must not be used after the
  // attribute is gone.
  image = *data;
  if (std::string text = utf16_text(*mime); !text.empty()) picture.format = parse_mime_text(text);
  if (std::string text = utf16_text(*description); !text.empty()) picture.description = std::move(text);
  return picture;
}

Bytes value_of_picture(const EmbeddedPicture& picture) {
  Bytes value;
  ByteWriter writer(value);
  ByteView data = picture.data.view();
  writer.put_u8(picture.kind);
  writer.put_u32_le(static_cast<uint32_t>(data.size()));
  put_utf16z(writer, picture.format ? mime_text(*picture.format) : std::string());
  put_utf16z(writer, picture.description.value_or(""));
  writer.put_bytes(data);
  return value;
}

StoredItem stored_item_of(const Attribute& attribute) {
  if (attribute.type == ValueType::unicode) return StoredItem::of_text(attribute.name, attribute.text);
  if (auto text = text_of_value(attribute)) return StoredItem::of_text(attribute.name, *text);
  return StoredItem::of_bytes(attribute.name, attribute.bytes);
}

// A file's text of a mapped key: its texts, and the numbers of the track and disc keys.
std::optional<std::string> mapped_text(const Attribute& attribute) {
  // A generic text has no place for a stream or language, so such an attribute is refused here and
  // tag_of keeps it whole through unknown_item.
  if (attribute.stream != 0 || attribute.language != 0) return std::nullopt;
  if (attribute.type == ValueType::unicode) return attribute.text;
  // Flags count as numbers in is_number but are left out here, so they are kept with their type; a
  // DWORD of 7 becomes "7".
  if (attribute.type != ValueType::boolean && is_number(attribute.type)) return std::to_string(attribute.number);
  return std::nullopt;
}

TagItem unknown_item(const Attribute& attribute) {
  TagItem item;
  item.native_key = attribute.name;
  const bool plain_text = attribute.type == ValueType::unicode && attribute.stream == 0 && attribute.language == 0;
  item.value = plain_text ? ItemValue::of_text(attribute.text) : ItemValue::of_binary(kept_bytes(attribute));
  return item;
}

// The first Content Description text of each of its names.
using DescribedTexts = std::array<const std::string*, std::size(kDescriptionNames)>;

DescribedTexts described_texts(const std::vector<Attribute>& attributes) {
  DescribedTexts texts{};
  for (const Attribute& attribute : attributes) {
    if (attribute.home != Home::content_description) continue;
    for (size_t i = 0; i < texts.size(); ++i) {
      // The first text of a name wins. The pointers lead into the caller's list, which must stay
      // unchanged while they are used.
      if (!texts[i] && attribute.name == kDescriptionNames[i]) texts[i] = &attribute.text;
    }
  }
  return texts;
}

// True for a text that repeats one of the Content Description's under its name, as ffmpeg writes
// the author and the description into the Extended Content Description Object too: one value.
bool repeats_description(const DescribedTexts& described, const Attribute& attribute) {
  if (attribute.home == Home::content_description || attribute.type != ValueType::unicode) return false;
  for (size_t i = 0; i < described.size(); ++i) {
    // Both the text and the name must match: an extended attribute with the same name but another
    // text is a value of its own and stays.
    if (described[i] && *described[i] == attribute.text && equals_ignoring_ascii_case(kDescriptionNames[i], attribute.name)) {
      return true;
    }
  }
  return false;
}

Attribute text_attribute(std::string name, std::string text) {
  Attribute attribute;
  attribute.name = std::move(name);
  attribute.text = std::move(text);
  return attribute;
}

Attribute pair_attribute(const GenericTag& tag, const NumberPair& pair) {
  const std::string* total = tag.first_text(pair.total);
  Attribute attribute = text_attribute(std::string(native_key_of(pair, TagFormat::asf)),
                                       *join_number_pair(tag.first_text(pair.number), total));
  // Only a track number without a total can become a DWORD: "7" is stored as the number 7, while a
  // text that parse_u32 refuses, a track with a total and a disc number stay texts.
  auto value = pair.number == ItemKey::track_number && !total ? parse_u32(attribute.text) : std::nullopt;
  if (value) {
    attribute.type = ValueType::dword;
    attribute.number = *value;
    attribute.text.clear();
  }
  return attribute;
}

}  // namespace

std::optional<std::string> text_of_value(const Attribute& attribute) {
  if (attribute.type == ValueType::unicode) return attribute.text;
  if (is_number(attribute.type)) return std::to_string(attribute.number);
  return std::nullopt;
}

Bytes kept_bytes(const Attribute& attribute) {
  Bytes bytes;
  ByteWriter writer(bytes);
  writer.put_u8(static_cast<uint8_t>(attribute.home));
  writer.put_u16_le(attribute.language);
  writer.put_u16_le(attribute.stream);
  writer.put_u16_le(static_cast<uint16_t>(attribute.type));
  if (attribute.type == ValueType::unicode) writer.put_text(attribute.text);
  else if (is_number(attribute.type)) put_u64_le(writer, attribute.number);
  else writer.put_bytes(attribute.bytes);
  return bytes;
}

std::optional<Attribute> attribute_of_kept(std::string_view name, ByteView bytes) {
  ByteReader reader(bytes);
  auto home = reader.read_u8();
  auto language = reader.read_u16_le();
  auto stream = reader.read_u16_le();
  auto type = reader.read_u16_le();
  // The type is the last field of the head, so having read it means the fields before it were read
  // too. The ranges are checked before the casts, so that no value past the last enumerator gets
  // into an Attribute.
  if (!type || *home > static_cast<uint8_t>(Home::library) || *type > static_cast<uint16_t>(ValueType::guid)) {
    return std::nullopt;
  }
  Attribute attribute;
  attribute.name = std::string(name);
  attribute.home = static_cast<Home>(*home);
  attribute.language = *language;
  attribute.stream = *stream;
  attribute.type = static_cast<ValueType>(*type);
  ByteView payload = bytes.subspan(kKeptHeaderSize);
  if (attribute.type == ValueType::unicode) {
    attribute.text = std::string(text_of(payload));
  } else if (is_number(attribute.type)) {
    // The reader stands just past the head, where the payload begins; fewer than eight bytes there
    // make the whole item unreadable.
    auto number = reader.read_u64_le();
    if (!number) return std::nullopt;
    attribute.number = *number;
  } else {
    attribute.bytes.assign(payload.begin(), payload.end());
  }
  return attribute;
}

GenericTag tag_of(const std::vector<Attribute>& attributes, TagReading reading) {
  GenericTag tag(TagFormat::asf);
  const bool keep = reading.keeps_stored();
  if (keep) tag.stored_view();
  const DescribedTexts described = described_texts(attributes);
  for (const Attribute& attribute : attributes) {
    if (attribute.name == kPictureName && attribute.type == ValueType::bytes) {
      ByteView image;
      // A value that does not parse as a picture falls through to the code below and is kept as a
      // binary item, so its bytes are not lost.
      if (auto picture = picture_of(attribute.bytes, reading.pictures, image)) {
        if (keep) {
          StoredPicture stored;
          stored.kind = picture->kind;
          stored.mime_type = picture->format ? mime_text(*picture->format) : std::string();
          stored.description = picture->description.value_or("");
          // The index the generic picture is about to get, so this must be taken before the push
          // below: the first picture gets 0.
          stored.generic_picture = tag.pictures().size();
          keep_picture_data(stored, image, reading.pictures, true);
          tag.stored()->pictures.push_back(std::move(stored));
        }
        tag.pictures().push_back(std::move(*picture));
        continue;
      }
    }
    // Comes before the check for repeats, so the stored view also lists the attributes that the
    // generic items leave out.
    if (keep) tag.stored()->items.push_back(stored_item_of(attribute));
    if (repeats_description(described, attribute)) continue;
    const ItemKey key = item_key(TagFormat::asf, attribute.name);
    const std::optional<std::string> text = key == ItemKey::unknown ? std::nullopt : mapped_text(attribute);
    // Reached by names without a key and also by mapped names whose value is no plain text, such
    // as a flag or a text of another language.
    if (!text) {
      tag.push(unknown_item(attribute));
    } else if (const NumberPair* pair = number_pair_of(key)) {
      auto parts = split_number_pair(*text);
      if (!parts) {
        tag.push(unknown_item(attribute));
        continue;
      }
      tag.push(TagItem::of_text(pair->number, std::move(parts->number)));
      if (parts->total) tag.push(TagItem::of_text(pair->total, std::move(*parts->total)));
    } else {
      tag.push(TagItem::of_text(key, *text));
    }
  }
  return tag;
}

std::vector<Attribute> attributes_of(const GenericTag& tag) {
  std::vector<Attribute> attributes;
  // The track and disc numbers with their totals, where the first item of the pair stands: a
  // track number alone as a DWORD, as Windows Media Player writes it.
  std::vector<std::string_view> composed;
  for (const NumberPair& pair : kNumberPairs) {
    // Names that a number pair will write. An unknown item of the same name, such as a track text
    // that did not split, is skipped below when the pair has a value, so that the name is not
    // written twice.
    if (tag.first_text(pair.number) || tag.first_text(pair.total)) composed.push_back(native_key_of(pair, TagFormat::asf));
  }
  std::vector<const NumberPair*> written;
  for (const TagItem& item : tag.items()) {
    if (const NumberPair* pair = number_pair_of(item.key)) {
      // Number and total are two items but one attribute, written at the first of them that has a
      // text; an item without text does not mark the pair as written.
      if (std::find(written.begin(), written.end(), pair) != written.end() || !item.text()) continue;
      written.push_back(pair);
      attributes.push_back(pair_attribute(tag, *pair));
      continue;
    }
    if (item.key != ItemKey::unknown) {
      auto name = native_key(item.key, TagFormat::asf);
      // A mapped item is written only if its key has a name in ASF and its value is not binary.
      if (name && item.value.type != ItemValue::Type::binary) attributes.push_back(text_attribute(std::string(*name), item.value.text));
      continue;
    }
    if (std::find(composed.begin(), composed.end(), item.native_key) != composed.end()) continue;
    if (item.value.type != ItemValue::Type::binary) {
      attributes.push_back(text_attribute(item.native_key, item.value.text));
    } else if (auto attribute = attribute_of_kept(item.native_key, item.value.bytes)) {
      attributes.push_back(std::move(*attribute));
    }
  }
  for (const EmbeddedPicture& picture : tag.pictures()) {
    Attribute attribute;
    attribute.name = std::string(kPictureName);
    attribute.type = ValueType::bytes;
    attribute.bytes = value_of_picture(picture);
    attributes.push_back(std::move(attribute));
  }
  // Runs last, so that it gets the pictures as well as the items; save_tag then builds the objects
  // of all four homes from this one list.
  place_attributes(attributes);
  return attributes;
}

}  // namespace sonitag::asf
