// The GUIDs that name ASF objects and stream types, as data: each is written in its usual text form
// and turned into the bytes the file holds (the first three fields little-endian) when compiled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "containers/bytes.h"

namespace sonitag::asf {

using Guid = std::array<uint8_t, 16>;

enum class ObjectId {
  header,
  data,
  file_properties,
  stream_properties,
  header_extension,
  content_description,
  extended_content_description,
  metadata,
  metadata_library,
  padding,
  audio_media,
  header_extension_reserved,
  extended_stream_properties,
  unknown,
};

namespace guid_text {

constexpr uint8_t hex_digit(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}
constexpr uint8_t hex_byte(std::string_view text, size_t at) {
  return static_cast<uint8_t>(hex_digit(text[at]) << 4 | hex_digit(text[at + 1]));
}

}  // namespace guid_text

// "75B22630-668E-11CF-A6D9-00AA0062CE6C" as stored: 30 26 B2 75 8E 66 CF 11 A6 D9 00 AA ...
consteval Guid guid(std::string_view text) {
  using guid_text::hex_byte;
  Guid bytes{};
  // The two-character groups of the text in the order of the bytes stored.
  constexpr size_t kOrder[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
  for (size_t i = 0; i < 16; ++i) bytes[i] = hex_byte(text, kOrder[i]);
  return bytes;
}

struct GuidRow {
  ObjectId id;
  Guid guid;
};

inline constexpr GuidRow kGuids[] = {
    {ObjectId::header, guid("75B22630-668E-11CF-A6D9-00AA0062CE6C")},
    {ObjectId::data, guid("75B22636-668E-11CF-A6D9-00AA0062CE6C")},
    {ObjectId::file_properties, guid("8CABDCA1-A947-11CF-8EE4-00C00C205365")},
    {ObjectId::stream_properties, guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365")},
    {ObjectId::header_extension, guid("5FBF03B5-A92E-11CF-8EE3-00C00C205365")},
    {ObjectId::content_description, guid("75B22633-668E-11CF-A6D9-00AA0062CE6C")},
    {ObjectId::extended_content_description, guid("D2D0A440-E307-11D2-97F0-00A0C95EA850")},
    {ObjectId::metadata, guid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA")},
    {ObjectId::metadata_library, guid("44231C94-9498-49D1-A141-1D134E457054")},
    {ObjectId::padding, guid("1806D474-CADF-4509-A4BA-9AABCB96AAE8")},
    {ObjectId::audio_media, guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B")},
    {ObjectId::header_extension_reserved, guid("ABD3D211-A9BA-11CF-8EE6-00C00C205365")},
    {ObjectId::extended_stream_properties, guid("14E6A5CB-C672-4332-8399-A96952065B5A")},
};

// The rows are in the order of the enumeration, so that a GUID is found by its id.
consteval bool one_guid_per_id_in_order() {
  if (std::size(kGuids) != static_cast<size_t>(ObjectId::unknown)) return false;
  for (size_t i = 0; i < std::size(kGuids); ++i) {
    if (kGuids[i].id != static_cast<ObjectId>(i)) return false;
  }
  return true;
}
static_assert(one_guid_per_id_in_order(), "one GUID per object id, in the order of the enumeration");

constexpr const Guid& guid_of(ObjectId id) { return kGuids[static_cast<size_t>(id)].guid; }

// The id of the 16 bytes at the start of `bytes`; unknown for any other GUID.
ObjectId object_id(ByteView bytes);

// The header object's GUID as the file's first bytes, for identification.
inline constexpr std::string_view kHeaderSignature{"0&\xB2u\x8E" "f\xCF\x11\xA6\xD9\x00\xAA\x00" "b\xCE" "l", 16};
consteval bool signature_is_header_guid() {
  for (size_t i = 0; i < 16; ++i) {
    if (static_cast<uint8_t>(kHeaderSignature[i]) != guid_of(ObjectId::header)[i]) return false;
  }
  return kHeaderSignature.size() == 16;
}
static_assert(signature_is_header_guid(), "the signature is the Header Object's GUID");

}  // namespace sonitag::asf
