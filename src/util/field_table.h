// The fields of the objects the read functions give and writeTags takes: for each record, one row
// per property in property order, with the JavaScript name, where the value lives in the record
// and when the property is there: `field` (a std::optional, there when set; `required` when a
// caller's record must have it all the same, `read_only` when a caller's is not read), `always`,
// `unless_empty`, or `merged` (a record whose fields are spread into this one). The value's C++
// type is its shape in JavaScript:
//
//   std::string                 a string            std::vector<std::string>   an array of strings
//   uint32_t, uint8_t, double   a number            bool                       a boolean
//   Bytes, PictureBytes         a Buffer            a record of this file      an object
//   std::vector<record>         an array of objects std::optional<T>           T, or no property
//
// The rows of the tag records also say where each field lives among a tag's items (`Stored`...):
// readTags, writeTags, readMetadata and writeMetadata read and write the fields by them.
//
// src/lib makes every object from these rows, in both of the ways it makes them, and reads by them
// a caller's ApiAudioTags, writeMetadata's changes and readMetadata's options;
// test/core/field_table_types_test.cpp checks index.d.ts against them.
// A new field is a row here and its member in the record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/bytes.h"
#include "containers/stored_tag.h"
#include "containers/audio_properties.h"
#include "containers/item_key.h"
#include "util/api_record.h"
#include "util/metadata_changes.h"
#include "util/metadata_record.h"
#include "util/recover_operation.h"

namespace sonitag {

enum class Presence : uint8_t {
  optional,      // a std::optional: no property when it is empty
  required,      // the same, but a caller's record must have it: only a read may leave it out
  read_only,     // the same, but only a read fills it: a caller's value for it is not read
  always,        // always there; a caller's record must have it
  unless_empty,  // no property when the value equals an empty one: "" or a group with no field set
  merged,        // a record whose fields are this record's own, in this place
};

// The presences held in a std::optional.
constexpr bool held_optional(Presence presence) {
  return presence == Presence::optional || presence == Presence::required || presence == Presence::read_only;
}

// Where a field of a tag's record keeps its values among the items of a tag. Reading
// (tags_from_tag.cpp for the ten functions, common_fields.cpp for readMetadata) and writing
// (apply_tags.cpp, apply_changes.cpp) follow it; containers/tag_fields.h knows where each item
// key sits in each tag format.
struct NotStored {};
// The values of `key`: a text field its first, a list all of them. `fallback`: read where `key`
// has none, and written where the format has no place for `key` (the date in APE and ID3v1 tags,
// which keep it as the year).
struct Stored {
  ItemKey key;
  ItemKey fallback = ItemKey::unknown;
};
// The artist list where a tag has one, else the artists.
struct ArtistsStored {};
// The year of the year key, else of the recording date.
struct YearStored {};
// A position: its number and total, as two keys.
struct PositionStored {
  ItemKey number;
  ItemKey total;
};
// The front cover among the tag's pictures.
struct CoverStored {};

constexpr Stored stored(ItemKey key, ItemKey fallback = ItemKey::unknown) { return {key, fallback}; }

template <class Where, Presence P, class Store = NotStored>
struct Field {
  static constexpr Presence presence = P;
  const char* key;  // the property's name; none for a merged record
  Where where;      // a member pointer, or a function of the record that gives the value's place
  Store store{};
};

template <class Where, class Store = NotStored>
constexpr Field<Where, Presence::optional, Store> field(const char* key, Where where, Store store = {}) {
  return {key, where, store};
}
// The makers of the rows of one presence that keep no values among a tag's items.
template <Presence P>
struct FieldOf {
  template <class Where>
  constexpr Field<Where, P> operator()(const char* key, Where where) const {
    return {key, where};
  }
};
inline constexpr FieldOf<Presence::required> required{};
inline constexpr FieldOf<Presence::read_only> read_only{};
inline constexpr FieldOf<Presence::always> always{};
inline constexpr FieldOf<Presence::unless_empty> unless_empty{};
template <class Where>
constexpr Field<Where, Presence::merged> merged(Where where) {
  return {nullptr, where};
}

template <class Row>
inline constexpr bool is_stored = !std::is_same_v<std::remove_cvref_t<decltype(Row::store)>, NotStored>;

// A stored picture's bytes, which are the common record's image where the picture is that image
// (StoredPicture::data_is_image): the image's Buffer is then the picture's too.
struct PictureOrImage {
  PictureBytes& data;
  bool is_image;
};

// Declared for each record that becomes an object: `name`, its TypeScript interface (and the
// <Record> of a caller's conversion errors), and `fields`, its rows in property order.
template <class Record>
struct RecordFields;

template <class T>
concept DescribedRecord = requires {
  RecordFields<T>::name;
  RecordFields<T>::fields;
};

// The value a row of `Record` names, as the record holds it (std::optional included).
template <class Record, class Where>
using FieldValue = std::remove_cvref_t<std::invoke_result_t<const Where&, Record&>>;

template <class T>
struct Unwrapped {
  using type = T;
  static constexpr bool optional = false;
};
template <class T>
struct Unwrapped<std::optional<T>> {
  using type = T;
  static constexpr bool optional = true;
};
// The value a property holds when it is there.
template <class T>
using PropertyValue = typename Unwrapped<T>::type;

template <class T>
struct ElementOf {};
template <class T>
struct ElementOf<std::vector<T>> {
  using type = T;
};

// A list of records of the field table.
template <class T>
concept RecordList = DescribedRecord<typename ElementOf<T>::type>;

// What a value is in JavaScript.
enum class Shape : uint8_t { text, texts, number, boolean, buffer, record, records };

template <class T>
constexpr Shape shape_of() {
  if constexpr (std::is_same_v<T, std::string>) return Shape::text;
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return Shape::texts;
  else if constexpr (std::is_same_v<T, bool>) return Shape::boolean;
  else if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, double>) return Shape::number;
  else if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, PictureBytes> || std::is_same_v<T, PictureOrImage>) return Shape::buffer;
  else if constexpr (DescribedRecord<T>) return Shape::record;
  else if constexpr (RecordList<T>) return Shape::records;
  else static_assert(sizeof(T) == 0, "a field of a type that has no shape in JavaScript");
}

// Calls `visit(row)` for each row of `Record`, in order.
template <class Record, class Visit>
constexpr void for_each_field(Visit&& visit) {
  std::apply([&](const auto&... rows) { (visit(rows), ...); }, RecordFields<Record>::fields);
}

template <>
struct RecordFields<ApiPosition> {
  static constexpr const char* name = "ApiPosition";
  static constexpr auto fields = std::tuple{
      field("no", &ApiPosition::no),
      field("of", &ApiPosition::of),
  };
};

template <>
struct RecordFields<ApiImage> {
  static constexpr const char* name = "ApiImage";
  static constexpr auto fields = std::tuple{
      required("data", &ApiImage::data),
      field("mimeType", &ApiImage::mime_type),
      field("description", &ApiImage::description),
      read_only("size", &ApiImage::size),
  };
};

template <>
struct RecordFields<ApiAudioTags> {
  static constexpr const char* name = "ApiAudioTags";
  static constexpr auto fields = std::tuple{
      field("title", &ApiAudioTags::title, stored(ItemKey::track_title)),
      field("artists", &ApiAudioTags::artists, ArtistsStored{}),
      field("album", &ApiAudioTags::album, stored(ItemKey::album_title)),
      field("year", &ApiAudioTags::year, YearStored{}),
      field("genre", &ApiAudioTags::genre, stored(ItemKey::genre)),
      field("track", &ApiAudioTags::track, PositionStored{ItemKey::track_number, ItemKey::track_total}),
      field("albumArtists", &ApiAudioTags::album_artists, stored(ItemKey::album_artist)),
      field("comment", &ApiAudioTags::comment, stored(ItemKey::comment)),
      field("disc", &ApiAudioTags::disc, PositionStored{ItemKey::disc_number, ItemKey::disc_total}),
      field("image", &ApiAudioTags::image, CoverStored{}),
  };
};

template <>
struct RecordFields<ApiPicture> {
  static constexpr const char* name = "ApiPicture";
  static constexpr auto fields = std::tuple{
      always("kind", &ApiPicture::kind),
      always("data", &ApiPicture::data),
      field("mimeType", &ApiPicture::mime_type),
      field("description", &ApiPicture::description),
  };
};

template <>
struct RecordFields<ReplayGain> {
  static constexpr const char* name = "ReplayGain";
  static constexpr auto fields = std::tuple{
      field("trackGain", &ReplayGain::track_gain, stored(ItemKey::track_gain)),
      field("trackPeak", &ReplayGain::track_peak, stored(ItemKey::track_peak)),
      field("albumGain", &ReplayGain::album_gain, stored(ItemKey::album_gain)),
      field("albumPeak", &ReplayGain::album_peak, stored(ItemKey::album_peak)),
  };
};

template <>
struct RecordFields<MusicBrainzIds> {
  static constexpr const char* name = "MusicBrainzIds";
  static constexpr auto fields = std::tuple{
      field("recordingId", &MusicBrainzIds::recording, stored(ItemKey::musicbrainz_recording)),
      field("trackId", &MusicBrainzIds::track, stored(ItemKey::musicbrainz_track)),
      field("releaseId", &MusicBrainzIds::release, stored(ItemKey::musicbrainz_release)),
      field("releaseGroupId", &MusicBrainzIds::release_group, stored(ItemKey::musicbrainz_release_group)),
      field("artistIds", &MusicBrainzIds::artist, stored(ItemKey::musicbrainz_artist)),
      field("albumArtistIds", &MusicBrainzIds::album_artist, stored(ItemKey::musicbrainz_album_artist)),
  };
};

// readMetadata's common fields, which writeMetadata's changes name too. A number is stored as its
// decimal text, a flag as "1" or "0".
template <>
struct RecordFields<CommonFields> {
  static constexpr const char* name = "CommonFields";
  static constexpr auto fields = std::tuple{
      // readTags' record first, so that these ten are its properties exactly.
      merged(&CommonFields::tags),
      field("composers", &CommonFields::composers, stored(ItemKey::composer)),
      field("lyricists", &CommonFields::lyricists, stored(ItemKey::lyricist)),
      field("conductor", &CommonFields::conductor, stored(ItemKey::conductor)),
      field("remixer", &CommonFields::remixer, stored(ItemKey::remixer)),
      field("lyrics", &CommonFields::lyrics, stored(ItemKey::lyrics)),
      field("bpm", &CommonFields::bpm, stored(ItemKey::bpm)),
      field("compilation", &CommonFields::compilation, stored(ItemKey::compilation)),
      field("grouping", &CommonFields::grouping, stored(ItemKey::grouping)),
      field("subtitle", &CommonFields::subtitle, stored(ItemKey::subtitle)),
      field("discSubtitle", &CommonFields::disc_subtitle, stored(ItemKey::disc_subtitle)),
      field("date", &CommonFields::date, stored(ItemKey::recording_date, ItemKey::year)),
      field("originalDate", &CommonFields::original_date, stored(ItemKey::original_date)),
      field("label", &CommonFields::label, stored(ItemKey::label)),
      field("catalogNumber", &CommonFields::catalog_number, stored(ItemKey::catalog_number)),
      field("isrc", &CommonFields::isrc, stored(ItemKey::isrc)),
      field("copyright", &CommonFields::copyright, stored(ItemKey::copyright)),
      field("encodedBy", &CommonFields::encoded_by, stored(ItemKey::encoded_by)),
      field("titleSort", &CommonFields::title_sort, stored(ItemKey::title_sort)),
      field("artistSort", &CommonFields::artist_sort, stored(ItemKey::artist_sort)),
      field("albumSort", &CommonFields::album_sort, stored(ItemKey::album_sort)),
      field("albumArtistSort", &CommonFields::album_artist_sort, stored(ItemKey::album_artist_sort)),
      field("composerSort", &CommonFields::composer_sort, stored(ItemKey::composer_sort)),
      unless_empty("replayGain", &CommonFields::replay_gain),
      unless_empty("musicBrainz", &CommonFields::musicbrainz),
  };
};

template <>
struct RecordFields<AudioProperties> {
  static constexpr const char* name = "AudioProperties";
  static constexpr auto fields = std::tuple{
      field("durationMs", &AudioProperties::duration_ms),
      field("bitrate", &AudioProperties::bitrate),
      field("sampleRate", &AudioProperties::sample_rate),
      field("channels", &AudioProperties::channels),
      field("bitsPerSample", &AudioProperties::bits_per_sample),
      always("lossless", &AudioProperties::lossless),
      always("durationExact", &AudioProperties::duration_exact),
  };
};

template <>
struct RecordFields<StoredItem> {
  static constexpr const char* name = "StoredItem";
  static constexpr auto fields = std::tuple{
      always("key", &StoredItem::key),
      field("text", &StoredItem::text),
      field("data", &StoredItem::bytes),
      field("language", &StoredItem::language),
      field("description", &StoredItem::description),
  };
};

template <>
struct RecordFields<StoredPicture> {
  static constexpr const char* name = "StoredPicture";
  static constexpr auto fields = std::tuple{
      always("kind", &StoredPicture::kind),
      always("mimeType", &StoredPicture::mime_type),
      always("description", &StoredPicture::description),
      field("size", &StoredPicture::size),
      field("width", &StoredPicture::width),
      field("height", &StoredPicture::height),
      // None where the read described the picture without its bytes.
      field("data", [](StoredPicture& p) -> std::optional<PictureOrImage> {
        if (p.size) return std::nullopt;
        return PictureOrImage{p.data, p.data_is_image};
      }),
  };
};

template <>
struct RecordFields<StoredTag> {
  static constexpr const char* name = "StoredTag";
  static constexpr auto fields = std::tuple{
      always("format", &StoredTag::format),
      always("primary", &StoredTag::primary),
      always("items", &StoredTag::items),
      always("pictures", &StoredTag::pictures),
  };
};

template <>
struct RecordFields<ReadWarning> {
  static constexpr const char* name = "ReadWarning";
  static constexpr auto fields = std::tuple{
      always("text", &ReadWarning::text),
      always("offset", [](ReadWarning& w) { return static_cast<double>(w.offset); }),
  };
};

template <>
struct RecordFields<MetadataRecord> {
  static constexpr const char* name = "Metadata";
  static constexpr auto fields = std::tuple{
      always("container", &MetadataRecord::container),
      // The headers' word; empty when they did not say.
      unless_empty("codec", [](MetadataRecord& r) -> std::string& { return r.audio.codec; }),
      always("audio", &MetadataRecord::audio),
      always("tags", &MetadataRecord::tags),
      always("common", &MetadataRecord::common),
      always("warnings", &MetadataRecord::warnings),
  };
  // The bytes that a stored picture marked as the image shares (PictureOrImage).
  static PictureBytes* shared_image(MetadataRecord& r) {
    return r.common.tags.image && r.common.tags.image->data ? &*r.common.tags.image->data : nullptr;
  }
};

template <>
struct RecordFields<ApiMetadataOptions> {
  static constexpr const char* name = "MetadataOptions";
  static constexpr auto fields = std::tuple{
      field("pictures", &ApiMetadataOptions::pictures),
      field("duration", &ApiMetadataOptions::duration),
  };
};

template <>
struct RecordFields<Recovered> {
  static constexpr const char* name = "Recovered";
  static constexpr auto fields = std::tuple{
      always("action", &Recovered::action),
      always("path", &Recovered::path),
      field("file", &Recovered::file),
  };
};

// writeMetadata's changes are readMetadata's common fields, each given a value, null or nothing:
// their records are those of CommonFields, by these names in index.d.ts and in the errors of a
// caller's changes; a group's or a position's record is its name and "Changes" there.
inline constexpr const char* kChangesName = "MetadataChanges";

// Marks a field of MetadataChanges::removed: the field is there; every field of a group of fields,
// or of a position, is. (An image is there with no bytes.)
template <class T>
void mark_removed(T& value) {
  if constexpr (Unwrapped<T>::optional) {
    value.emplace();
    mark_removed(*value);
  } else if constexpr (DescribedRecord<T> && !std::is_same_v<T, ApiImage>) {
    for_each_field<T>([&](const auto& row) { mark_removed(std::invoke(row.where, value)); });
  }
}

// Calls `use(value)` with the value of a row that is not merged when its property is there; false
// when it is not.
template <class Record, class Row, class Use>
bool use_if_present(const Row& row, Record& record, Use&& use) {
  static_assert(Row::presence != Presence::merged);
  auto&& value = std::invoke(row.where, record);
  using Value = std::remove_cvref_t<decltype(value)>;
  if constexpr (held_optional(Row::presence)) {
    if (!value) return false;
    use(*value);
  } else if constexpr (Row::presence == Presence::unless_empty) {
    if (value == Value{}) return false;
    use(value);
  } else {
    use(value);
  }
  return true;
}

// The bytes the stored pictures marked as the image share, for a record that has them.
template <class Record>
PictureBytes* shared_image_of(Record& record) {
  if constexpr (requires { RecordFields<Record>::shared_image(record); }) return RecordFields<Record>::shared_image(record);
  return nullptr;
}

// Calls `visit(bytes)` for the bytes of every picture `record` holds, in the records within it
// too: each PictureBytes that becomes a Buffer (a stored picture that is the image has none of
// its own).
template <class Record, class Visit>
void for_each_picture(Record& record, Visit&& visit) {
  auto each = [&](auto& value) {
    using Value = std::remove_cvref_t<decltype(value)>;
    constexpr Shape shape = shape_of<Value>();
    if constexpr (std::is_same_v<Value, PictureBytes>) {
      visit(value);
    } else if constexpr (std::is_same_v<Value, PictureOrImage>) {
      visit(value.data);
    } else if constexpr (shape == Shape::record) {
      for_each_picture(value, visit);
    } else if constexpr (shape == Shape::records) {
      for (auto& element : value) for_each_picture(element, visit);
    }
  };
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    if constexpr (Row::presence == Presence::merged) {
      for_each_picture(std::invoke(row.where, record), visit);
    } else {
      use_if_present(row, record, each);
    }
  });
}

// Each row names a property, but for a merged record; an optional value is a std::optional and
// nothing else is; every record reached is described.
template <class Record>
consteval bool well_formed() {
  bool ok = true;
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    using Value = FieldValue<Record, decltype(row.where)>;
    constexpr Shape shape = shape_of<PropertyValue<Value>>();
    ok = ok && (Row::presence == Presence::merged) == (row.key == nullptr);
    ok = ok && held_optional(Row::presence) == Unwrapped<Value>::optional;
    if constexpr (shape == Shape::record) {
      ok = ok && well_formed<PropertyValue<Value>>();
    } else if constexpr (shape == Shape::records) {
      ok = ok && Row::presence == Presence::always && well_formed<typename ElementOf<Value>::type>();
    } else {
      ok = ok && Row::presence != Presence::merged;
    }
  });
  return ok;
}
static_assert(well_formed<ApiAudioTags>() && well_formed<MetadataRecord>() && well_formed<ApiPicture>() &&
              well_formed<ApiMetadataOptions>());

// Every field of a tag's record says where a tag keeps it, with a store that fits its value, but
// the records it merges and the groups of fields it holds, whose fields do.
template <class Record>
consteval bool stored_throughout() {
  bool ok = true;
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    using Value = PropertyValue<FieldValue<Record, decltype(row.where)>>;
    using Store = std::remove_cvref_t<decltype(row.store)>;
    if constexpr (!is_stored<Row>) {
      if constexpr (shape_of<Value>() == Shape::record) ok = ok && stored_throughout<Value>();
      else ok = false;
    } else if constexpr (std::is_same_v<Store, Stored>) {
      constexpr Shape shape = shape_of<Value>();
      ok = ok && (shape == Shape::text || shape == Shape::texts || shape == Shape::number || shape == Shape::boolean);
    } else if constexpr (std::is_same_v<Store, ArtistsStored>) {
      ok = ok && std::is_same_v<Value, std::vector<std::string>>;
    } else if constexpr (std::is_same_v<Store, YearStored>) {
      ok = ok && std::is_same_v<Value, uint32_t>;
    } else if constexpr (std::is_same_v<Store, PositionStored>) {
      ok = ok && std::is_same_v<Value, ApiPosition>;
    } else {
      ok = ok && std::is_same_v<Value, ApiImage>;
    }
  });
  return ok;
}
static_assert(stored_throughout<CommonFields>(), "every field of the common record says where a tag keeps it");

}  // namespace sonitag
