// The items that carry readMetadata's common fields in APE tags, before the names they share with
// Vorbis comments (vorbis::kNamesSharedWithApe).
#pragma once

#include "containers/common_keys.h"

namespace sonitag::ape {

inline constexpr CommonRow kCommonKeys[] = {
    {ItemKey::composer, "Composer"},
    {ItemKey::lyricist, "Lyricist"},
    {ItemKey::conductor, "Conductor"},
    {ItemKey::remixer, "MixArtist"},
    {ItemKey::lyrics, "Lyrics"},
    {ItemKey::bpm, "BPM"},
    {ItemKey::compilation, "Compilation"},
    {ItemKey::grouping, "Grouping"},
    {ItemKey::subtitle, "Subtitle"},
    {ItemKey::disc_subtitle, "DiscSubtitle"},
    {ItemKey::original_date, "ORIGINALDATE"},
    {ItemKey::label, "Label"},
    {ItemKey::catalog_number, "CatalogNumber"},
    {ItemKey::isrc, "ISRC"},
    {ItemKey::copyright, "Copyright"},
    {ItemKey::encoded_by, "EncodedBy"},
};

// A free-form field is an item of its name.
inline CustomField custom_field(std::string_view name) { return {item_key(TagFormat::ape, name), std::string(name), {}}; }

}  // namespace sonitag::ape
