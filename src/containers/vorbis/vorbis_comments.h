// The Vorbis comment block shared by FLAC and the Ogg codecs: a vendor string and "KEY=value"
// fields, lengths 32-bit little-endian. Pictures ride in METADATA_BLOCK_PICTURE fields (and, in
// old files, COVERART fields).
#pragma once

#include <optional>
#include <string_view>

#include "containers/bytes.h"
#include "containers/generic_tag.h"
#include "containers/lib_error.h"

namespace sonitag::vorbis {

// A comment block split into its parts; the views point into the parsed bytes.
struct CommentBlock {
  ByteView bytes;  // the whole block
  ByteView vendor;
  std::vector<ByteView> fields;
  ByteView rest;  // whatever follows the last field (Vorbis' framing bit, Opus' extra data)
  // Where a field that runs past the block begins: the fields end before it.
  std::optional<size_t> cut_field;
};

// Splits a comment block (after any codec signature). Fails only when the vendor string runs past
// the block. A field count larger than the fields present, or a field that runs past the block,
// ends the field list there.
std::optional<CommentBlock> split_comment_block(ByteView block);

// Where the bytes of a comment block lie in the file, for the offsets of warnings: as they are
// from `offset` on (a FLAC block), or rearranged, every warning then at `offset` (an Ogg packet,
// whose pages interrupt it).
struct BlockPlace {
  uint64_t offset = 0;
  bool as_stored = true;
  uint64_t of(size_t at) const { return as_stored ? offset + at : offset; }
};

// Adds the fields of a comment block to a tag: items by their keys, pictures from
// METADATA_BLOCK_PICTURE and COVERART fields. Fields without a valid key, picture fields that do
// not decode, and a field cut by the end of the block are dropped, each with a warning. A number
// field holding "3/12" gives the number 3 and, when the tag has no total field, the total 12.
// With StoredView::keep the tag's stored view gets every field under its name as stored, and the
// pictures (a picture field that does not decode stays a field).
void add_fields(const CommentBlock& block, GenericTag& tag, TagReading reading = {}, BlockPlace place = {});

// Splits a comment block and adds its fields; a vendor string that runs past the block leaves it
// without any, with a warning.
void add_block(ByteView block, GenericTag& tag, TagReading reading, BlockPlace place);

// True when some item would become a field: it holds text or a locator and has a Vorbis key.
bool has_fields(const GenericTag& tag);

// Where the pictures of a tag go when a block is built.
enum class Pictures { as_fields, as_first_fields, elsewhere };

// The vendor string, the field count and the fields of the tag, in item order; with
// Pictures::as_fields, a METADATA_BLOCK_PICTURE field per picture after them (before them with
// Pictures::as_first_fields). With the fields of
// the block the tag was read from, a field of which the tag still holds every item it was read as
// is written as it was stored, where the first of them stands.
Result<Bytes> build_comment_block(const GenericTag& tag, ByteView vendor, Pictures pictures,
                                  const std::vector<ByteView>* stored_fields = nullptr);

}  // namespace sonitag::vorbis
