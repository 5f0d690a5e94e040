// The items of an "ilst" atom as stored: one item per data atom, under the atom's identifier or
// its freeform key; texts, numbers and number pairs as text, other data as bytes; covers apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "containers/lib_error.h"
#include "containers/mp4/item_atom.h"
#include "containers/stored_tag.h"

namespace sonitag::mp4 {

// The text a data atom of the item `key` stands for: its UTF-8 or UTF-16 text, the decimal value
// of an integer, "3/12" for the number and total of "trkn" and "disk" (as stored, a total of 0
// included), the genre number of "gnre". Nothing for other data.
std::optional<std::string> value_text(std::string_view key, const DataAtom& data);

// The same for an item kept whole as the body of its atom.
std::optional<std::string> value_text_of_body(std::string_view key, ByteView body);

// The body of an item atom that stores an integer, for one of the atoms whose values are integers
// ("tmpo", "cpil", ...): one data atom of the signed type code, as iTunes writes them, "tmpo" of
// two bytes at least, the others of one, larger where the value needs it. Nothing for another
// key, or for a text that is no decimal number.
std::optional<Bytes> body_of_value_text(std::string_view key, std::string_view text);

// Adds the item atom `id` with body `body` (`parsed` is its parse) to the stored view: a picture
// per data atom of "covr" (the first picture of the list is the front cover), an item per data
// atom of any other atom, the whole body as bytes when the atom does not parse. The covers that
// the generic tag keeps too, after its `generic_pictures` pictures, share their bytes with it; the
// others keep theirs as `pictures` asks.
void add_stored_item(StoredTag& stored, uint32_t id, ByteView body, const Result<ParsedItem>& parsed,
                     size_t generic_pictures, PictureData pictures = PictureData::bytes);

}  // namespace sonitag::mp4
