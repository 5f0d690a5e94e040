/*
 * Gathers the texts of the common fields from a generic tag, driven by one table of native keys
 * per format, in which an earlier row outranks a later one. common_texts walks the tag's items and
 * tries the format's rows on them, keeping for each key only the texts of the highest-ranking row
 * that matched. text_for decides whether a row matches and extracts its text, and append_values
 * splits that text into single values. The rows are resolved once into a static cache that later
 * calls share, so the tables they point into must live as long as the program.
 */
#include "containers/common_keys.h"

#include <climits>
#include <cstdint>
#include <span>

#include "containers/id3v2/stored_frames.h"
#include "containers/mp4/stored_items.h"

namespace sonitag {

namespace {

// A native key of a common field. In ID3v2 `description` is the description of a "TXXX" frame,
// or the owner of a "UFID" frame; the first row of a field that the tag holds gives its values.
struct CommonRow {
  CommonKey key;
  std::string_view native;
  // Empty where the native key alone identifies the row; text_for then accepts a text item
  // whatever its description.
  std::string_view description = {};
};

using K = CommonKey;

// Row order is priority where a key repeats: TIT1 ranks before GRP1, and TSO2 before the TXXX row
// for the same key. The TXXX rows share one native key, so only their descriptions keep them
// apart.
constexpr CommonRow kId3v2[] = {
    {K::composer, "TCOM"},
    {K::lyricist, "TEXT"},
    {K::conductor, "TPE3"},
    {K::remixer, "TPE4"},
    {K::lyrics, "USLT"},
    {K::bpm, "TBPM"},
    {K::compilation, "TCMP"},
    {K::grouping, "TIT1"},
    {K::grouping, "GRP1"},
    {K::subtitle, "TIT3"},
    {K::disc_subtitle, "TSST"},
    {K::date, "TDRC"},
    {K::original_date, "TDOR"},
    {K::label, "TPUB"},
    {K::catalog_number, "TXXX", "CATALOGNUMBER"},
    {K::isrc, "TSRC"},
    {K::copyright, "TCOP"},
    {K::encoded_by, "TENC"},
    {K::title_sort, "TSOT"},
    {K::artist_sort, "TSOP"},
    {K::album_sort, "TSOA"},
    {K::album_artist_sort, "TSO2"},
    {K::album_artist_sort, "TXXX", "ALBUMARTISTSORT"},
    {K::composer_sort, "TSOC"},
    {K::track_gain, "TXXX", "REPLAYGAIN_TRACK_GAIN"},
    {K::track_peak, "TXXX", "REPLAYGAIN_TRACK_PEAK"},
    {K::album_gain, "TXXX", "REPLAYGAIN_ALBUM_GAIN"},
    {K::album_peak, "TXXX", "REPLAYGAIN_ALBUM_PEAK"},
    {K::musicbrainz_recording, "UFID", "http://musicbrainz.org"},
    {K::musicbrainz_track, "TXXX", "MusicBrainz Release Track Id"},
    {K::musicbrainz_release, "TXXX", "MusicBrainz Album Id"},
    {K::musicbrainz_release_group, "TXXX", "MusicBrainz Release Group Id"},
    {K::musicbrainz_artist, "TXXX", "MusicBrainz Artist Id"},
    {K::musicbrainz_album_artist, "TXXX", "MusicBrainz Album Artist Id"},
};

// Names that Vorbis comments and APE tags share: APE taggers write the Vorbis names for these.
constexpr CommonRow kSharedWithApe[] = {
    {K::title_sort, "TITLESORT"},
    {K::artist_sort, "ARTISTSORT"},
    {K::album_sort, "ALBUMSORT"},
    {K::album_artist_sort, "ALBUMARTISTSORT"},
    {K::composer_sort, "COMPOSERSORT"},
    {K::track_gain, "REPLAYGAIN_TRACK_GAIN"},
    {K::track_peak, "REPLAYGAIN_TRACK_PEAK"},
    {K::album_gain, "REPLAYGAIN_ALBUM_GAIN"},
    {K::album_peak, "REPLAYGAIN_ALBUM_PEAK"},
    {K::musicbrainz_recording, "MUSICBRAINZ_TRACKID"},
    {K::musicbrainz_track, "MUSICBRAINZ_RELEASETRACKID"},
    {K::musicbrainz_release, "MUSICBRAINZ_ALBUMID"},
    {K::musicbrainz_release_group, "MUSICBRAINZ_RELEASEGROUPID"},
    {K::musicbrainz_artist, "MUSICBRAINZ_ARTISTID"},
    {K::musicbrainz_album_artist, "MUSICBRAINZ_ALBUMARTISTID"},
};

// The upper row wins where a key repeats, so LABEL ranks before ORGANIZATION and that before
// PUBLISHER. Reordering these rows changes which values a tag yields.
constexpr CommonRow kVorbis[] = {
    {K::composer, "COMPOSER"},
    {K::lyricist, "LYRICIST"},
    {K::conductor, "CONDUCTOR"},
    {K::remixer, "REMIXER"},
    {K::lyrics, "LYRICS"},
    {K::lyrics, "UNSYNCEDLYRICS"},
    {K::bpm, "BPM"},
    {K::compilation, "COMPILATION"},
    {K::grouping, "GROUPING"},
    {K::subtitle, "SUBTITLE"},
    {K::disc_subtitle, "DISCSUBTITLE"},
    {K::date, "DATE"},
    {K::original_date, "ORIGINALDATE"},
    {K::label, "LABEL"},
    {K::label, "ORGANIZATION"},
    {K::label, "PUBLISHER"},
    {K::catalog_number, "CATALOGNUMBER"},
    {K::isrc, "ISRC"},
    {K::copyright, "COPYRIGHT"},
    {K::encoded_by, "ENCODEDBY"},
    {K::encoded_by, "ENCODED-BY"},
};

// "\xA9" is the single byte of the atom identifiers; freeform names are compared without regard
// to ASCII case.
constexpr CommonRow kMp4[] = {
    {K::composer, "\xA9wrt"},
    {K::lyricist, "----:com.apple.iTunes:LYRICIST"},
    {K::conductor, "----:com.apple.iTunes:CONDUCTOR"},
    {K::remixer, "----:com.apple.iTunes:REMIXER"},
    {K::lyrics, "\xA9lyr"},
    {K::bpm, "tmpo"},
    {K::compilation, "cpil"},
    {K::grouping, "\xA9grp"},
    {K::subtitle, "----:com.apple.iTunes:SUBTITLE"},
    {K::disc_subtitle, "----:com.apple.iTunes:DISCSUBTITLE"},
    {K::date, "\xA9" "day"},
    {K::original_date, "----:com.apple.iTunes:ORIGINALDATE"},
    {K::label, "----:com.apple.iTunes:LABEL"},
    {K::catalog_number, "----:com.apple.iTunes:CATALOGNUMBER"},
    {K::isrc, "----:com.apple.iTunes:ISRC"},
    {K::copyright, "cprt"},
    {K::encoded_by, "\xA9too"},
    {K::title_sort, "sonm"},
    {K::artist_sort, "soar"},
    {K::album_sort, "soal"},
    {K::album_artist_sort, "soaa"},
    {K::composer_sort, "soco"},
    {K::track_gain, "----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN"},
    {K::track_peak, "----:com.apple.iTunes:REPLAYGAIN_TRACK_PEAK"},
    {K::album_gain, "----:com.apple.iTunes:REPLAYGAIN_ALBUM_GAIN"},
    {K::album_peak, "----:com.apple.iTunes:REPLAYGAIN_ALBUM_PEAK"},
    {K::musicbrainz_recording, "----:com.apple.iTunes:MusicBrainz Track Id"},
    {K::musicbrainz_track, "----:com.apple.iTunes:MusicBrainz Release Track Id"},
    {K::musicbrainz_release, "----:com.apple.iTunes:MusicBrainz Album Id"},
    {K::musicbrainz_release_group, "----:com.apple.iTunes:MusicBrainz Release Group Id"},
    {K::musicbrainz_artist, "----:com.apple.iTunes:MusicBrainz Artist Id"},
    {K::musicbrainz_album_artist, "----:com.apple.iTunes:MusicBrainz Album Artist Id"},
};

// No key here recurs in kSharedWithApe, which resolved_rows appends, so the order of the two
// tables decides nothing for APE.
constexpr CommonRow kApe[] = {
    {K::composer, "Composer"},
    {K::lyricist, "Lyricist"},
    {K::conductor, "Conductor"},
    {K::remixer, "MixArtist"},
    {K::lyrics, "Lyrics"},
    {K::bpm, "BPM"},
    {K::compilation, "Compilation"},
    {K::grouping, "Grouping"},
    {K::subtitle, "Subtitle"},
    {K::disc_subtitle, "DiscSubtitle"},
    {K::date, "Year"},
    {K::original_date, "ORIGINALDATE"},
    {K::label, "Label"},
    {K::catalog_number, "CatalogNumber"},
    {K::isrc, "ISRC"},
    {K::copyright, "Copyright"},
    {K::encoded_by, "EncodedBy"},
};

constexpr CommonRow kRiffInfo[] = {
    {K::composer, "IMUS"},
    {K::date, "ICRD"},
    {K::copyright, "ICOP"},
    {K::encoded_by, "ITCH"},
};

// The trailing space belongs to the four-character chunk identifier; without it the native key
// would be a different string.
constexpr CommonRow kAiffText[] = {
    {K::copyright, "(c) "},
};

constexpr CommonRow kId3v1[] = {
    {K::date, "year"},
};

// A row with the item key its native key maps to, looked up once.
struct ResolvedRow {
  // Points into one of the constant tables above, never to a copy, so it stays valid in the static
  // cache.
  const CommonRow* row;
  ItemKey mapped;  // ItemKey::unknown: the row matches items of unknown keys by their native key
};

// The loop variable must stay a reference, since its address is stored. Only the native key is
// looked up, so rows that differ just in description get the same mapped key.
void resolve(std::vector<ResolvedRow>& out, TagFormat format, std::span<const CommonRow> rows) {
  for (const CommonRow& row : rows) out.push_back({&row, item_key(format, row.native)});
}

// The rows of a format, in priority order: its own, then those it shares with another format.
std::vector<ResolvedRow> resolved_rows(TagFormat format) {
  std::vector<ResolvedRow> rows;
  // Rows appended first get the lower index, which common_texts treats as the higher priority.
  switch (format) {
    case TagFormat::ape: resolve(rows, format, kApe); resolve(rows, format, kSharedWithApe); break;
    case TagFormat::id3v1: resolve(rows, format, kId3v1); break;
    case TagFormat::id3v2: resolve(rows, format, kId3v2); break;
    case TagFormat::mp4_ilst: resolve(rows, format, kMp4); break;
    case TagFormat::vorbis_comments: resolve(rows, format, kVorbis); resolve(rows, format, kSharedWithApe); break;
    case TagFormat::riff_info: resolve(rows, format, kRiffInfo); break;
    case TagFormat::aiff_text: resolve(rows, format, kAiffText); break;
  }
  return rows;
}

const std::vector<ResolvedRow>& rows_of(TagFormat format) {
  // Built for all formats on the first call, and C++ makes that initialization happen once even
  // with concurrent callers. The enumerator's number is the index, so formats must be numbered
  // from 0 without gaps.
  static const std::array<std::vector<ResolvedRow>, kTagFormatCount> kRows = [] {
    std::array<std::vector<ResolvedRow>, kTagFormatCount> rows;
    for (size_t f = 0; f < kTagFormatCount; ++f) rows[f] = resolved_rows(static_cast<TagFormat>(f));
    return rows;
  }();
  return kRows[static_cast<size_t>(format)];
}

// The text a row finds in an item, or nothing when the item is not of the row.
std::optional<std::string> text_for(const CommonRow& row, ItemKey mapped, TagFormat format, const TagItem& item) {
  // A mapped row matches by item key alone: neither native key nor description is compared, so
  // items stored under different native keys match if they share the item key. Binary values are
  // refused here in every format; only unmapped rows go on to decode them.
  if (mapped != ItemKey::unknown) {
    if (item.key != mapped || item.value.type == ItemValue::Type::binary) return std::nullopt;
    return item.value.text;
  }
  // An item whose key is known is refused even if its native key equals the row's, so an unmapped
  // row takes only unmapped items.
  if (item.key != ItemKey::unknown || !equals_ignoring_ascii_case(item.native_key, row.native)) return std::nullopt;
  if (item.value.type != ItemValue::Type::binary) {
    // A TXXX row for CATALOGNUMBER passes over a TXXX item described as REPLAYGAIN_TRACK_GAIN
    // here, although their native keys are equal.
    if (!row.description.empty() && !equals_ignoring_ascii_case(item.description, row.description)) return std::nullopt;
    return item.value.text;
  }
  // Values the generic tag keeps as bytes: lyrics and identifiers of ID3v2, numbers and flags of MP4.
  if (format == TagFormat::id3v2) return id3v2::binary_frame_text(row.native, item.value.bytes, row.description);
  if (format == TagFormat::mp4_ilst) return mp4::value_text_of_body(item.native_key, item.value.bytes);
  // Other formats yield no text from bytes, which counts as no match and leaves the key open to
  // other rows and items.
  return std::nullopt;
}

// Adds at least one text per call: "a\0b" gives "a" and "b", "a\0" gives "a" and an empty text,
// and empty input gives one empty text. For the last piece nul is npos, and substr then takes all
// that is left.
void append_values(std::vector<std::string>& texts, std::string_view text) {
  while (true) {
    size_t nul = text.find('\0');
    texts.emplace_back(text.substr(0, nul));
    if (nul == std::string_view::npos) return;
    text.remove_prefix(nul + 1);
  }
}

}  // namespace

CommonTexts common_texts(const GenericTag& tag) {
  CommonTexts texts;
  // The row that gave each key its texts: a later item of an earlier row replaces them.
  std::array<size_t, kCommonKeyCount> from_row;
  // SIZE_MAX stands for no row yet: it exceeds every row index, so the first match for a key is
  // accepted.
  from_row.fill(SIZE_MAX);
  const std::vector<ResolvedRow>& rows = rows_of(tag.format());
  for (const TagItem& item : tag.items()) {
    // The loop goes on after a match, so one item can feed several keys. It cannot feed one key
    // twice, because the earlier row it matched bars the later ones.
    for (size_t r = 0; r < rows.size(); ++r) {
      size_t key = static_cast<size_t>(rows[r].row->key);
      // Skips outranked rows before text_for does any decoding. An equal index passes, so repeated
      // items of the winning row add their values in tag order.
      if (r > from_row[key]) continue;
      auto text = text_for(*rows[r].row, rows[r].mapped, tag.format(), item);
      if (!text) continue;
      // If row 8 gave a key its texts and row 7 then matches, the old texts are dropped and
      // from_row becomes 7; a further match of row 8 is skipped.
      if (r < from_row[key]) {
        texts[key].clear();
        from_row[key] = r;
      }
      append_values(texts[key], *text);
    }
  }
  return texts;
}

}  // namespace sonitag
