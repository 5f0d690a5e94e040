// The FLAC picture block: the body of a FLAC PICTURE metadata block, and, base64-encoded, the
// value of a METADATA_BLOCK_PICTURE Vorbis comment.
#pragma once

#include <optional>

#include "containers/bytes.h"
#include "containers/lib_error.h"
#include "containers/picture.h"
#include "containers/stored_tag.h"

namespace sonitag {

// The picture block of a picture, with the dimensions computed from its image bytes. Fails with
// `oversized` when a length does not fit the block's 32-bit fields.
Result<Bytes> encode_picture_block(const EmbeddedPicture& picture);

// The picture a block holds, or nothing when the block does not decode: shorter than 32 bytes, a
// MIME text or data longer than the bytes left, or a MIME text that is not UTF-8. Its bytes are
// kept as `pictures` asks; a read that describes pictures may give only the first bytes of a block
// of `whole` bytes, as long as they hold the fields before the data.
std::optional<EmbeddedPicture> decode_picture_block(ByteView block, PictureData pictures = PictureData::bytes,
                                                    std::optional<uint64_t> whole = std::nullopt);

// The same block as stored: its MIME text unparsed, and the width and height it records. Its bytes
// are kept unless the generic tag holds the same picture at `generic_picture`.
std::optional<StoredPicture> stored_picture_block(ByteView block, std::optional<size_t> generic_picture = std::nullopt,
                                                  PictureData pictures = PictureData::bytes,
                                                  std::optional<uint64_t> whole = std::nullopt);

}  // namespace sonitag
