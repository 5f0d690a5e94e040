#include "containers/item_key.h"

#include <array>

namespace sonitag {

namespace {

// One row per key the readers give items of: the native key in each tag format, empty where the format has no place
// for it. Columns: APE, ID3v1, ID3v2, MP4 ilst, Vorbis comments, RIFF INFO, AIFF text chunks,
// ASF attributes.
// ID3v1 has fixed fields rather than keys; its column names them so that acceptance can be decided
// like everywhere else. In MP4 keys "\xA9" is the single byte of the atom identifier.
struct KeyRow {
  ItemKey key;
  std::array<std::string_view, kTagFormatCount> native;
};

// A row's native keys, one for each tag format: a format added without a column is an error.
template <class... Keys>
  requires(sizeof...(Keys) == kTagFormatCount)
constexpr std::array<std::string_view, kTagFormatCount> in_formats(Keys... keys) {
  return {std::string_view(keys)...};
}

constexpr KeyRow kKeys[] = {
    {ItemKey::track_title, in_formats("Title", "title", "TIT2", "\xA9nam", "TITLE", "INAM", "NAME", "Title")},
    {ItemKey::track_artist, in_formats("Artist", "artist", "TPE1", "\xA9" "ART", "ARTIST", "IART", "AUTH", "Author")},
    {ItemKey::track_artists, in_formats("Artists", "", "ARTISTS", "----:com.apple.iTunes:ARTISTS", "ARTISTS", "", "", "WM/ARTISTS")},
    {ItemKey::album_title, in_formats("Album", "album", "TALB", "\xA9" "alb", "ALBUM", "IPRD", "", "WM/AlbumTitle")},
    {ItemKey::album_artist, in_formats("Album Artist", "", "TPE2", "aART", "ALBUMARTIST", "", "", "WM/AlbumArtist")},
    {ItemKey::year, in_formats("Year", "year", "", "", "YEAR", "", "", "")},
    {ItemKey::recording_date, in_formats("", "", "TDRC", "\xA9" "day", "DATE", "ICRD", "", "WM/Year")},
    {ItemKey::genre, in_formats("Genre", "genre", "TCON", "\xA9gen", "GENRE", "IGNR", "", "WM/Genre")},
    {ItemKey::track_number, in_formats("Track", "track", "TRCK", "trkn", "TRACKNUMBER", "IPRT", "", "WM/TrackNumber")},
    {ItemKey::track_total, in_formats("Track", "", "TRCK", "trkn", "TRACKTOTAL", "IFRM", "", "WM/TrackNumber")},
    {ItemKey::disc_number, in_formats("Disc", "", "TPOS", "disk", "DISCNUMBER", "", "", "WM/PartOfSet")},
    {ItemKey::disc_total, in_formats("Disc", "", "TPOS", "disk", "DISCTOTAL", "", "", "WM/PartOfSet")},
    {ItemKey::comment, in_formats("Comment", "comment", "COMM", "\xA9" "cmt", "COMMENT", "ICMT", "ANNO", "Description")},
    {ItemKey::encoder_software, in_formats("", "", "", "", "ENCODER", "", "", "WM/EncodingSettings")},
};

// Rows are looked up by the number of their key; the keys found by their native keys have none.
constexpr bool one_row_per_mapped_key_in_order() {
  size_t mapped = 0;
  while (is_mapped(static_cast<ItemKey>(mapped))) ++mapped;
  if (std::size(kKeys) != mapped) return false;
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    if (kKeys[i].key != static_cast<ItemKey>(i)) return false;
  }
  return true;
}
static_assert(one_row_per_mapped_key_in_order(), "one row per mapped item key, in the order of the enumeration");

// Further native keys accepted when reading.
struct AliasRow {
  TagFormat format;
  std::string_view native;
  ItemKey key;
};

constexpr AliasRow kAliases[] = {
    {TagFormat::ape, "ALBUMARTIST", ItemKey::album_artist},
    {TagFormat::ape, "DISCNUMBER", ItemKey::disc_number},  // kid3's
    {TagFormat::vorbis_comments, "TOTALTRACKS", ItemKey::track_total},
    {TagFormat::vorbis_comments, "TOTALDISCS", ItemKey::disc_total},
    {TagFormat::riff_info, "ITRK", ItemKey::track_number},
    {TagFormat::asf, "date", ItemKey::recording_date},  // ffmpeg's name of the year
};

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string_view> native_key(ItemKey key, TagFormat format) {
  if (!is_mapped(key)) return std::nullopt;
  std::string_view native = kKeys[static_cast<size_t>(key)].native[static_cast<size_t>(format)];
  if (native.empty()) return std::nullopt;
  return native;
}

ItemKey item_key(TagFormat format, std::string_view native) {
  // The combined number keys ("TRCK", "Track", "trkn", ...) are split by the format readers
  // themselves; here they map to the number part.
  for (const KeyRow& row : kKeys) {
    std::string_view candidate = row.native[static_cast<size_t>(format)];
    if (!candidate.empty() && equals_ignoring_ascii_case(candidate, native)) return row.key;
  }
  for (const AliasRow& alias : kAliases) {
    if (alias.format == format && equals_ignoring_ascii_case(alias.native, native)) return alias.key;
  }
  return ItemKey::unknown;
}

}  // namespace sonitag
