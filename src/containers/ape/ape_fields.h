// APE items as generic tag items and back: keys, "Track" and "Disc" number pairs, value types, and
// the front cover as a picture.
#pragma once

#include <vector>

#include "containers/ape/ape_tag.h"
#include "containers/generic_tag.h"

namespace sonitag::ape {

// The generic tag of the items of a tag. Keys are matched without regard to ASCII case; a text
// "Track" or "Disc" item gives a number item and, when it holds a "/", a total item. A front cover
// item gives a picture; the other cover art items and the items of keys the field mapping does
// not know stay items of their own key. Any other text item gives an item per NUL-separated value.
// Its front cover keeps its bytes as `reading` asks.
GenericTag generic_from_items(const std::vector<RawItem>& items, TagReading reading = {});

// The items as stored: a text item gives one item per NUL-separated value, a locator its text, a
// cover art item a picture (with its bytes as `pictures` asks), any other binary item its bytes.
StoredTag stored_from_items(const std::vector<RawItem>& items, bool v1, PictureData pictures = PictureData::bytes);

// The items to write for a generic tag: its items in their order, then "Track", "Disc" and the
// first front cover (the tag's other pictures have no item). Each key is written once: a mapped
// item or the cover wins over an unknown item of the same name, and the texts of the items of one
// key are joined by NUL, as they were read. Items that were read-only in the file take the place
// of the items of their key, or follow the others.
std::vector<RawItem> items_from_generic(const GenericTag& tag, const std::vector<RawItem>& read_only);

// The items of the keys the field mapping knows named as the tag they replace names them (kid3's
// "DISCNUMBER" stays "DISCNUMBER"), so that a write updates an item instead of adding a second.
void keys_as_stored(std::vector<RawItem>& items, const std::vector<RawItem>& stored);

// The items put where the items of their keys stood in the tag they replace, with their keys
// spelled as there; items of new keys after them, in their order.
void in_stored_order(std::vector<RawItem>& items, const std::vector<RawItem>& stored);

}  // namespace sonitag::ape
