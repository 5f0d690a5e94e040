// The front cover of an APE tag: the binary item "Cover Art (Front)", which holds a file name, a
// zero byte and the image bytes. The other "Cover Art (...)" items stay items of their own key.
#pragma once

#include <optional>
#include <string_view>

#include "containers/ape/ape_tag.h"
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

// The item that stores `picture` as the front cover, named by its description up to a zero byte
// in it. A picture without a description is named as wavpack names it: the key and the extension
// of the image's format, which readers that tell an image by its name need.
RawItem front_cover_item(const EmbeddedPicture& picture);

}  // namespace sonitag::ape
