// Attached-picture frames: "APIC" of versions 2.3 and 2.4, "PIC" of version 2.2.
#pragma once

#include "containers/bytes.h"
#include "containers/lib_error.h"
#include "containers/picture.h"
#include "containers/stored_tag.h"

namespace sonitag::id3v2 {

// The picture in the body of an attached-picture frame; `v22_layout` selects the three-letter
// image format of version 2.2 in place of the MIME text. Its bytes are kept as `pictures` asks.
Result<EmbeddedPicture> decode_picture_frame(ByteView body, bool v22_layout, PictureData pictures = PictureData::bytes);

// The "APIC" body of a picture but its data: encoding, MIME text, picture type and description,
// as a tag of version `major` (3 or 4) writes them. The picture's data follows it in the frame.
Bytes picture_frame_head(const EmbeddedPicture& picture, uint8_t major = 4);
// The same, with `description` in place of the picture's.
Bytes picture_frame_head(const EmbeddedPicture& picture, uint8_t major, std::string_view description);

// The description the frame of `picture` holds: its own, up to a zero byte in it.
std::string_view written_description(const EmbeddedPicture& picture);

}  // namespace sonitag::id3v2
