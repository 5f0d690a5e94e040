/*
 * Holds one constant row per tag format, telling the generic tag code how that format stores
 * common keys, lists, free-form fields and pictures. Fields a row does not name keep their
 * defaults, and the code using them tests the optional functions for null before calling. Lookup
 * is plain indexing by the number of the format, which the compile-time check below makes valid.
 */
#include "containers/tag_format_table.h"

#include "containers/aiff/aiff_text_common_keys.h"
#include "containers/asf/asf_common_keys.h"
#include "containers/ape/ape_cover.h"
#include "containers/id3v2/frame_mapping.h"
#include "containers/ape/ape_common_keys.h"
#include "containers/id3v2/id3v2_common_keys.h"
#include "containers/mp4/mp4_common_keys.h"
#include "containers/vorbis/vorbis_common_keys.h"
#include "containers/wav/riff_info_common_keys.h"

namespace sonitag {

namespace {

// APE taggers write the Vorbis names of the sort keys, replay gain and MusicBrainz identifiers.
constexpr TagFormatRow kRows[] = {
    {.format = TagFormat::ape,
     .common_keys = ape::kCommonKeys,
     .shared_common_keys = vorbis::kNamesSharedWithApe,
     .lists = ListForm::nul_joined,
     .custom_field = ape::custom_field,
     .set_pictures = ape::set_pictures},
    {.format = TagFormat::id3v1, .lists = ListForm::one_text},
    {.format = TagFormat::id3v2,
     .common_keys = id3v2::kCommonKeys,
     .binary_text = id3v2::common_text_of_bytes,
     .binary_value = id3v2::common_bytes_of_text,
     .lists = ListForm::items,
     .custom_field = id3v2::custom_field,
     .reads_as_key_alone = id3v2::reads_as_comment_alone,
     .stand_ins = id3v2::kStandIns,
     .slash_joined = id3v2::kSlashJoined,
     .one_picture_per_kind_and_description = true,
     .other_picture_is_cover = true},
    {.format = TagFormat::mp4_ilst,
     .common_keys = mp4::kCommonKeys,
     .binary_text = mp4::common_text_of_bytes,
     .binary_value = mp4::common_bytes_of_text,
     .lists = ListForm::items,
     .custom_field = mp4::custom_field,
     .front_cover_first = true},
    {.format = TagFormat::vorbis_comments,
     .common_keys = vorbis::kCommonKeys,
     .shared_common_keys = vorbis::kNamesSharedWithApe,
     .lists = ListForm::items,
     .custom_field = vorbis::custom_field,
     .stand_ins = vorbis::kStandIns,
     .other_picture_is_cover = true},
    {.format = TagFormat::riff_info, .common_keys = wav::kInfoCommonKeys, .lists = ListForm::one_text},
    {.format = TagFormat::aiff_text, .common_keys = aiff::kTextCommonKeys, .lists = ListForm::one_text},
    {.format = TagFormat::asf,
     .common_keys = asf::kCommonKeys,
     .binary_text = asf::common_text_of_bytes,
     .binary_value = asf::common_bytes_of_text,
     .lists = ListForm::items,
     .custom_field = asf::custom_field},
};

// Rows are looked up by the number of their format.
constexpr bool one_row_per_format_in_order() {
  // Checked before the loop so that a missing or surplus row fails even when the rows present are
  // in order.
  if (std::size(kRows) != kTagFormatCount) return false;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    // Row i must describe the format numbered i; two swapped rows would give each format the
    // other's keys and functions.
    if (kRows[i].format != static_cast<TagFormat>(i)) return false;
  }
  return true;
}
// A new TagFormat value needs its row at the matching position, with kTagFormatCount raised to
// suit, or the build stops here.
static_assert(one_row_per_format_in_order(), "one row per tag format, in the order of the enumeration");

}  // namespace

// The index is not checked, so `format` must be a real enumerator. The reference stays valid for
// the whole program, which lets callers keep pointers to rows.
const TagFormatRow& tag_format_row(TagFormat format) { return kRows[static_cast<size_t>(format)]; }

}  // namespace sonitag
