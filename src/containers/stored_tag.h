// A tag as the file stores it: its format and version, every item under its native key, every
// picture with what the format records of it. Reading fills it beside the generic tag when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/bytes.h"
#include "containers/container_kind.h"

namespace sonitag {

// One item as the tag stores it.
struct StoredItem {
  std::string key;                         // the native key: frame id, field name, atom, item key
  std::optional<std::string> text;         // a text value (several values of one frame: one item each)
  std::optional<Bytes> bytes;              // a binary value
  std::optional<std::string> language;     // where the format has one (ID3v2 COMM, USLT)
  std::optional<std::string> description;  // where the format has one (ID3v2 COMM, TXXX, USLT, WXXX)

  static StoredItem of_text(std::string key, std::string text) { return {std::move(key), std::move(text), {}, {}, {}}; }
  static StoredItem of_bytes(std::string key, Bytes bytes) { return {std::move(key), {}, std::move(bytes), {}, {}}; }
  bool operator==(const StoredItem&) const = default;
};

struct StoredPicture {
  uint8_t kind = 0;                        // the ID3v2 picture type numbers (3: front cover)
  std::string mime_type;                   // as stored, or detected from the bytes where none is
  std::string description;
  // The number of its bytes, given where the read described the picture (PictureData::described):
  // `data` is empty then.
  std::optional<uint32_t> size = std::nullopt;
  std::optional<uint32_t> width;           // where the format stores them (FLAC, Vorbis comments)
  std::optional<uint32_t> height;
  PictureBytes data;
  // The picture is the common record's image: its bytes are there alone and `data` is empty, so
  // that the caller gets one copy of a cover, not two.
  bool data_is_image = false;
  // While a read is being made into a record: the same picture's place among the generic tag's
  // pictures, whose bytes `data` takes then instead of a second copy.
  std::optional<size_t> generic_picture;
  bool operator==(const StoredPicture&) const = default;
};

struct StoredTag {
  // "ID3v2.2", "ID3v2.3", "ID3v2.4", "ID3v1", "APEv1", "APEv2", "Vorbis comments",
  // "MP4 item list", "RIFF INFO", "AIFF text"
  std::string format;
  bool primary = false;
  std::vector<StoredItem> items;           // in tag order
  std::vector<StoredPicture> pictures;     // in tag order
  bool operator==(const StoredTag&) const = default;
};

// Whether a read keeps the stored form of each tag beside its generic tag. Only readMetadata asks
// for it; the ten functions read the generic tags alone.
enum class StoredView { skip, keep };

// Whether a read keeps the bytes of the pictures, or only what they say of themselves (kind, MIME
// type, description, size, dimensions): then it reads no picture bytes where the format stores a
// picture apart, and decodes and copies none anywhere.
enum class PictureData { bytes, described };

// What a reader keeps of the tags it reads.
struct TagReading {
  TagReading(StoredView view = StoredView::skip, PictureData pictures = PictureData::bytes)  // NOLINT: a view alone is a reading
      : view(view), pictures(pictures) {}
  StoredView view;
  PictureData pictures;
  bool keeps_stored() const { return view == StoredView::keep; }
  bool keeps_bytes() const { return pictures == PictureData::bytes; }
};

}  // namespace sonitag
