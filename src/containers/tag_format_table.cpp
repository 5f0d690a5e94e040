#include "containers/tag_format_table.h"

#include "containers/aiff/aiff_text_common_keys.h"
#include "containers/ape/ape_common_keys.h"
#include "containers/id3v2/id3v2_common_keys.h"
#include "containers/mp4/mp4_common_keys.h"
#include "containers/vorbis/vorbis_common_keys.h"
#include "containers/wav/riff_info_common_keys.h"

namespace sonitag {

namespace {

// APE taggers write the Vorbis names of the sort keys, replay gain and MusicBrainz identifiers.
constexpr TagFormatRow kRows[] = {
    {TagFormat::ape, ape::kCommonKeys, vorbis::kNamesSharedWithApe, nullptr, false},
    {TagFormat::id3v1, {}, {}, nullptr, false},
    {TagFormat::id3v2, id3v2::kCommonKeys, {}, id3v2::common_text_of_bytes, true},
    {TagFormat::mp4_ilst, mp4::kCommonKeys, {}, mp4::common_text_of_bytes, false},
    {TagFormat::vorbis_comments, vorbis::kCommonKeys, vorbis::kNamesSharedWithApe, nullptr, true},
    {TagFormat::riff_info, wav::kInfoCommonKeys, {}, nullptr, false},
    {TagFormat::aiff_text, aiff::kTextCommonKeys, {}, nullptr, false},
};

// Rows are looked up by the number of their format.
constexpr bool one_row_per_format_in_order() {
  if (std::size(kRows) != kTagFormatCount) return false;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].format != static_cast<TagFormat>(i)) return false;
  }
  return true;
}
static_assert(one_row_per_format_in_order(), "one row per tag format, in the order of the enumeration");

}  // namespace

const TagFormatRow& tag_format_row(TagFormat format) { return kRows[static_cast<size_t>(format)]; }

}  // namespace sonitag
