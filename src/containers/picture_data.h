// What a read keeps of the bytes of a picture it found: all of them, shared with the block they
// were read into or copied (picture_bytes), or, for a read that describes pictures, only their
// number.
#pragma once

#include <cstddef>

#include "containers/bytes.h"
#include "containers/picture.h"
#include "containers/stored_tag.h"

namespace sonitag {

// `bytes` are the picture's bytes, or, where the read describes pictures and the format stores
// them apart, at least the first of them; `size` is their number.
void keep_picture_data(EmbeddedPicture& picture, ByteView bytes, size_t size, PictureData pictures);
// The same for a stored picture, which also takes the MIME text of its bytes' image format where
// it stores none and its bytes are not kept: the record could not tell it later. A picture that
// the generic tag holds too (`shared`) keeps no bytes of its own: it takes the generic tag's.
void keep_picture_data(StoredPicture& picture, ByteView bytes, size_t size, PictureData pictures, bool shared = false);

inline void keep_picture_data(EmbeddedPicture& picture, ByteView bytes, PictureData pictures) {
  keep_picture_data(picture, bytes, bytes.size(), pictures);
}
inline void keep_picture_data(StoredPicture& picture, ByteView bytes, PictureData pictures, bool shared = false) {
  keep_picture_data(picture, bytes, bytes.size(), pictures, shared);
}

}  // namespace sonitag
