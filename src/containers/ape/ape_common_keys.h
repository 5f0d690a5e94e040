// The items that carry readMetadata's common fields in APE tags, before the names they share with
// Vorbis comments (vorbis::kNamesSharedWithApe).
#pragma once

#include "containers/common_keys.h"

namespace sonitag::ape {

inline constexpr CommonRow kCommonKeys[] = {
    {CommonKey::composer, "Composer"},
    {CommonKey::lyricist, "Lyricist"},
    {CommonKey::conductor, "Conductor"},
    {CommonKey::remixer, "MixArtist"},
    {CommonKey::lyrics, "Lyrics"},
    {CommonKey::bpm, "BPM"},
    {CommonKey::compilation, "Compilation"},
    {CommonKey::grouping, "Grouping"},
    {CommonKey::subtitle, "Subtitle"},
    {CommonKey::disc_subtitle, "DiscSubtitle"},
    {CommonKey::date, "Year"},
    {CommonKey::original_date, "ORIGINALDATE"},
    {CommonKey::label, "Label"},
    {CommonKey::catalog_number, "CatalogNumber"},
    {CommonKey::isrc, "ISRC"},
    {CommonKey::copyright, "Copyright"},
    {CommonKey::encoded_by, "EncodedBy"},
};

}  // namespace sonitag::ape
