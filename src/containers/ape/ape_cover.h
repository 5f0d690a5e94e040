// The covers of an APE tag: binary items "Cover Art (Front)", "Cover Art (Back)" and so on, each
// holding a file name, a zero byte and the image bytes. Reading makes a picture of the front cover;
// the other cover art items stay items of their own key.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "containers/ape/ape_tag.h"
#include "containers/generic_tag.h"
#include "containers/picture.h"
#include "containers/stored_tag.h"

namespace sonitag::ape {

inline constexpr std::string_view kFrontCoverKey = "Cover Art (Front)";

// The front cover an item holds: a binary item of the front cover's key (in any letter case)
// whose file name is UTF-8 and ends at a zero byte. The format is told by the image bytes. The
// file name is the description, except the name a cover without one is written with, which
// reads as no description. Any other item holds no cover, and stays an item.
// Its bytes are kept as `pictures` asks.
std::optional<EmbeddedPicture> front_cover_of(const RawItem& item, PictureData pictures = PictureData::bytes);

// The picture any cover art item holds as the tag stores it, for readMetadata: its kind by its
// key, the file name as its description, the bytes after it as `pictures` asks. Nothing for an
// item that holds no cover, as front_cover_of tells. A front cover is the generic tag's picture
// too, the one after `front_covers_before` others, and takes its bytes from there
// (StoredPicture::generic_picture).
std::optional<StoredPicture> stored_cover_of(const RawItem& item, size_t front_covers_before,
                                             PictureData pictures = PictureData::bytes);

// The item that stores `picture` as the front cover, named by its description up to a zero byte
// in it. A picture without a description is named as wavpack names it: the key and the extension
// of the image's format, which readers that tell an image by its name need.
RawItem front_cover_item(const EmbeddedPicture& picture);

// The cover art key of a picture kind, "Cover Art (Back)" for 4, or nothing for a kind past the
// twenty of ID3v2, which no key names.
std::optional<std::string_view> cover_key(PictureKind kind);

// Makes `pictures` the pictures of a tag of APE items: every cover art item goes, the first front
// cover becomes the tag's picture (written as the front cover item), and every other picture an
// item of its kind's key, named as the front cover is; of several pictures of one kind, the last
// stays. A kind no key names is not stored.
void set_pictures(GenericTag& tag, std::vector<EmbeddedPicture> pictures);

}  // namespace sonitag::ape
