// Image detection for pictures a caller writes, and where a new front cover goes.
#pragma once

#include <optional>
#include <string>

#include "containers/generic_tag.h"
#include "containers/picture.h"
#include "util/api_record.h"

namespace sonitag {

// JPEG, PNG, GIF, TIFF or BMP by the leading bytes, or nothing.
std::optional<PictureFormat> detect_image_format(ByteView bytes);

// The front cover to store for a caller's image: the detected format wins over the mime text,
// which wins over the JPEG fallback.
EmbeddedPicture picture_from_api_image(const ApiImage& image);

// Removes every front cover of the tag and puts `picture` first, before the pictures that remain.
void set_front_cover(GenericTag& tag, EmbeddedPicture picture);

// The mime text reported for a stored picture: only the five known image formats have one.
std::optional<std::string> mime_text_of(const std::optional<PictureFormat>& format);

}  // namespace sonitag
