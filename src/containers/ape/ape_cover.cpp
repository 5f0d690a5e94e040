/*
 * Converts between APE cover art items and pictures. The item's key gives the picture kind through
 * its place in kCoverKeys; its value is split into a file name and an image when read and joined
 * from them when written. The front cover becomes a picture of the generic tag, while the other
 * kinds stay in it as binary items under their native key. A name equal to the one made up from
 * the key and the image format counts as no description, which lets a cover without one survive a
 * round trip.
 */
#include "containers/ape/ape_cover.h"

#include <algorithm>
#include <string>

#include "containers/image_signature.h"
#include "containers/item_key.h"
#include "containers/picture_data.h"
#include "containers/text_encoding.h"

namespace sonitag::ape {

namespace {

std::string_view extension_of(const std::optional<PictureFormat>& format) {
  if (!format) return "";
  switch (format->type) {
    case PictureFormat::Type::jpeg: return ".jpg";
    case PictureFormat::Type::png: return ".png";
    case PictureFormat::Type::gif: return ".gif";
    case PictureFormat::Type::bmp: return ".bmp";
    case PictureFormat::Type::tiff: return ".tiff";
    case PictureFormat::Type::other: break;
  }
  return "";
}

// The keys of the twenty-one ID3v2 picture kinds, by number, as APE taggers name them.
constexpr std::string_view kCoverKeys[] = {
    "Cover Art (Other)",          "Cover Art (Png Icon)",           "Cover Art (Icon)",
    "Cover Art (Front)",          "Cover Art (Back)",               "Cover Art (Leaflet)",
    "Cover Art (Media)",          "Cover Art (Lead Artist)",        "Cover Art (Artist)",
    "Cover Art (Conductor)",      "Cover Art (Band)",               "Cover Art (Composer)",
    "Cover Art (Lyricist)",       "Cover Art (Recording Location)", "Cover Art (During Recording)",
    "Cover Art (During Performance)", "Cover Art (Video Capture)",  "Cover Art (Fish)",
    "Cover Art (Illustration)",   "Cover Art (Band Logotype)",      "Cover Art (Publisher Logotype)",
};
// A row's index is its picture kind, so a row added or moved shifts the kinds after it; this check
// notices only a shift that reaches the front cover.
static_assert(kCoverKeys[kPictureFrontCover] == kFrontCoverKey);

// Told by the bytes alone, as reading tells the format, so that a cover read without a
// description is written back under the name it had.
std::string unnamed_file_name(std::string_view key, ByteView image) {
  // A JPEG front cover gives "Cover Art (Front).jpg"; an image of no known format gives the key
  // alone.
  return std::string(key) + std::string(extension_of(detect_image_format(image)));
}
std::string unnamed_file_name(ByteView image) { return unnamed_file_name(kFrontCoverKey, image); }

bool is_cover_key(std::string_view key) {
  for (std::string_view cover : kCoverKeys) {
    if (equals_ignoring_ascii_case(key, cover)) return true;
  }
  return false;
}

// The item of `key` that holds `picture`, named by its description up to a zero byte in it, else
// as wavpack names a cover.
RawItem cover_item(std::string_view key, const EmbeddedPicture& picture) {
  // The cut is needed because named_image_of ends the name at the first zero byte: the rest of a
  // longer name would be read back as the start of the image.
  std::string name = picture.description ? picture.description->substr(0, picture.description->find('\0'))
                                         : unnamed_file_name(key, picture.data);
  Bytes value;
  value.reserve(name.size() + 1 + picture.data.size());
  ByteWriter writer(value);
  writer.put_text(name);
  writer.put_u8(0);
  writer.put_bytes(picture.data);
  return {std::string(key), ValueType::binary, false, std::move(value)};
}

// A cover art item's value: a UTF-8 file name, a zero byte, the image.
struct NamedImage {
  // Both members are views into the item's value, so they hold only while that item lives
  // unchanged.
  std::string_view name;
  ByteView image;
};
std::optional<NamedImage> named_image_of(const RawItem& item) {
  if (item.type != ValueType::binary) return std::nullopt;
  auto name_end = std::find(item.value.begin(), item.value.end(), uint8_t{0});
  // Without a zero byte the name cannot be told from the image, so the item is no picture. A zero
  // byte at the very end is accepted and gives an empty image.
  if (name_end == item.value.end()) return std::nullopt;
  ByteView value(item.value);
  ByteView name = value.first(static_cast<size_t>(name_end - item.value.begin()));
  if (!is_valid_utf8(name)) return std::nullopt;
  return NamedImage{text_of(name), value.subspan(name.size() + 1)};
}

}  // namespace

std::optional<EmbeddedPicture> front_cover_of(const RawItem& item, PictureData pictures) {
  if (!equals_ignoring_ascii_case(item.key, kFrontCoverKey)) return std::nullopt;
  auto named = named_image_of(item);
  if (!named) return std::nullopt;

  EmbeddedPicture picture;
  keep_picture_data(picture, named->image, pictures);
  // For a PNG image the name "Cover Art (Front).png" leaves the description unset, while
  // "front.png" is kept as one.
  if (named->name != unnamed_file_name(named->image)) picture.description = std::string(named->name);
  picture.format = detect_image_format(named->image);
  picture.kind = kPictureFrontCover;
  return picture;
}

// Covers all the kinds in kCoverKeys, unlike front_cover_of. The count in front_covers_before
// becomes the link to the generic picture, so it has to count the front covers made into pictures
// before this item.
std::optional<StoredPicture> stored_cover_of(const RawItem& item, size_t front_covers_before, PictureData pictures) {
  auto key = std::find_if(std::begin(kCoverKeys), std::end(kCoverKeys),
                          [&](std::string_view cover) { return equals_ignoring_ascii_case(item.key, cover); });
  if (key == std::end(kCoverKeys)) return std::nullopt;
  auto named = named_image_of(item);
  if (!named) return std::nullopt;
  StoredPicture picture;
  // "Cover Art (Back)" is the fifth row, so its kind is 4.
  picture.kind = static_cast<uint8_t>(key - std::begin(kCoverKeys));
  picture.description = std::string(named->name);
  // Of the cover art items, front_cover_of makes a picture of the front cover's alone.
  if (picture.kind == kPictureFrontCover) picture.generic_picture = front_covers_before;
  keep_picture_data(picture, named->image, pictures, picture.generic_picture.has_value());
  return picture;
}

RawItem front_cover_item(const EmbeddedPicture& picture) { return cover_item(kFrontCoverKey, picture); }

std::optional<std::string_view> cover_key(PictureKind kind) {
  // The table has 21 rows, so kind 20 is the last with a key.
  if (kind >= std::size(kCoverKeys)) return std::nullopt;
  return kCoverKeys[kind];
}

// Replaces every picture of the tag, both the generic ones and the cover art items. The last
// picture of a kind wins, and a picture whose kind has no key is dropped.
void set_pictures(GenericTag& tag, std::vector<EmbeddedPicture> pictures) {
  // Only binary items go here; a text item under a cover key stays unless a new picture takes that
  // key below.
  std::erase_if(tag.items(), [](const TagItem& item) {
    return item.key == ItemKey::unknown && item.value.type == ItemValue::Type::binary && is_cover_key(item.native_key);
  });
  tag.pictures().clear();
  for (EmbeddedPicture& picture : pictures) {
    auto key = cover_key(picture.kind);
    if (!key) continue;
    if (picture.kind == kPictureFrontCover) {
      // Clearing again keeps at most one front cover when the list holds several.
      tag.pictures().clear();
      tag.pictures().push_back(std::move(picture));
      continue;
    }
    // Removes an earlier picture of the same kind from this list, and also an item of another
    // value type under this exact key, so that the new item does not stand beside it.
    std::erase_if(tag.items(), [&](const TagItem& item) { return item.key == ItemKey::unknown && item.native_key == *key; });
    RawItem item = cover_item(*key, picture);
    TagItem stored;
    stored.native_key = std::move(item.key);
    stored.value = ItemValue::of_binary(std::move(item.value));
    tag.push(std::move(stored));
  }
}

}  // namespace sonitag::ape
