// The picture a caller's image becomes, where a new front cover goes, and the mime text reported
// for a stored picture.
#pragma once

#include <optional>
#include <string>

#include "containers/generic_tag.h"
#include "containers/picture.h"
#include "util/api_record.h"

namespace sonitag {

// The front cover to store for a caller's image: the detected format wins over the mime text,
// which wins over the JPEG fallback.
EmbeddedPicture picture_from_api_image(const ApiImage& image);

// Removes every front cover of the tag, or where it has none, the picture that stood in for one
// (front_cover_at), and puts `picture` first, before the pictures that remain.
void set_front_cover(GenericTag& tag, EmbeddedPicture picture);

// The mime text reported for a stored picture: only the five known image formats have one.
std::optional<std::string> mime_text_of(const std::optional<PictureFormat>& format);

}  // namespace sonitag
