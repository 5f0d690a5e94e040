// The values of each item key in a tag, and the changes of them: the items of a mapped key, and
// for the keys found by their native keys, the items that the rows of the tag's format name. Each
// format's list form, free-form fields and pictures are its row of tag_format_table.cpp.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/common_keys.h"
#include "containers/generic_tag.h"

namespace sonitag {

// The texts of each item key in a tag, by the key's number.
using KeyTexts = std::array<std::vector<std::string>, kItemKeyCount>;

// Every item key's texts in `tag`, in one pass over its items, in tag order. A mapped key has the
// texts of its items; a key found by its native keys every value of the first of its rows that
// the tag holds; a mapped key without items, the texts of the items that stand in for it. The
// values of the format's slash-joined keys are split at "/".
// Several values stored in one text (APE's NUL-separated lists) are one text each. Empty for a
// key the tag does not hold.
KeyTexts key_texts(const GenericTag& tag);

// True where the format has a place for `key`.
bool has_place(TagFormat format, ItemKey key);

// Removes every item that gives `key` a value: the items of a mapped key, every item one of the
// format's rows for the key finds.
void drop_key(GenericTag& tag, ItemKey key);

// The same, and the items that would give the key its value once those are gone (ID3v2's
// comment frames with a description, the stand-ins): what removes the key from the tag.
void remove_key(GenericTag& tag, ItemKey key);

// The first text of the items that stand in for `key` where the tag has none of its own
// (TagFormatRow::stand_ins); nothing where there are none.
std::optional<std::string> stand_in_text(const GenericTag& tag, ItemKey key);

// The items that stand in for `key` take `values` in place of theirs, where the first of them
// stood, so that no reader of those items finds the old value.
void update_stand_ins(GenericTag& tag, ItemKey key, const std::vector<std::string>& values);

// Adds `values` to the values of `key`, in the format's form of a list (ListForm), under the
// first of its rows for the key (as bytes where the format keeps them so). Nothing where the
// format has no place for it.
void add_values(GenericTag& tag, ItemKey key, const std::vector<std::string>& values);

// Free-form fields by name: "TXXX" frames of ID3v2 described by it, "----:com.apple.iTunes:"
// atoms of MP4, Vorbis fields and APE items of the name itself; a name the format's reader maps
// (ARTISTS) is that key. Nothing in the formats that have none.
void drop_custom(GenericTag& tag, std::string_view name);
void add_custom(GenericTag& tag, std::string_view name, const std::vector<std::string>& values);

// Makes `pictures` the tag's pictures, as its format stores them: in ID3v2 a later picture of
// the same kind and description replaces the earlier, and everywhere a later file icon (kinds 1
// and 2) the earlier of its kind; APE keeps them as cover art items; MP4, which reads its first
// picture as the front cover, stores the first front cover first.
void set_pictures(GenericTag& tag, std::vector<EmbeddedPicture> pictures);

}  // namespace sonitag
