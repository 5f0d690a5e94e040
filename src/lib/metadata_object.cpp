/*
 * Converts a metadata record into the JavaScript object of readMetadata. metadata_to_js first
 * offers the record to the record maker and builds the object here, property by property, only
 * when that gives nothing. Each converter makes one object and writes its properties in the order
 * a script will see them; nested converters are passed as functions to the write and list helpers.
 * The property order must match that of the maker's source, so that both ways give the same
 * object.
 */
#include "lib/metadata_object.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/caller_buffer.h"
#include "lib/caller_records.h"
#include "lib/js_values.h"
#include "lib/metadata_fields.h"
#include "lib/record_fields.h"
#include "lib/record_maker.h"

namespace sonitag::lib {

namespace {

// Writes property `key` whatever the value, for the fields that are always there.
template <class T, class Convert>
NapiStatus write_value(napi_env env, napi_value object, const char* key, T value, Convert convert) {
  // An argument given with std::move reaches the converter without a copy; any other lvalue is
  // copied into `value` first.
  SONITAG_ASSIGN(napi_value converted, convert(env, std::move(value)));
  return write_property(env, object, key, converted);
}

// Leaves out audio.codec, which belongs to the outer object and has been moved out by the time
// this runs. A false lossless or durationExact is written as false, not dropped like an absent
// number.
NapiResult<napi_value> audio_to_js(napi_env env, AudioProperties audio) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_field(env, object, "durationMs", audio.duration_ms, double_to_js));
  SONITAG_TRY(write_field(env, object, "bitrate", audio.bitrate, uint32_to_js));
  SONITAG_TRY(write_field(env, object, "sampleRate", audio.sample_rate, uint32_to_js));
  SONITAG_TRY(write_field(env, object, "channels", audio.channels, uint32_to_js));
  SONITAG_TRY(write_field(env, object, "bitsPerSample", audio.bits_per_sample, uint32_to_js));
  SONITAG_TRY(write_value(env, object, "lossless", audio.lossless, bool_to_js));
  SONITAG_TRY(write_value(env, object, "durationExact", audio.duration_exact, bool_to_js));
  return object;
}

NapiResult<napi_value> item_to_js(napi_env env, StoredItem item) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_value(env, object, "key", item.key, string_to_js));
  SONITAG_TRY(write_field(env, object, "text", item.text, string_to_js));
  SONITAG_TRY(write_field(env, object, "data", item.bytes, buffer_to_js));
  SONITAG_TRY(write_field(env, object, "language", item.language, string_to_js));
  SONITAG_TRY(write_field(env, object, "description", item.description, string_to_js));
  return object;
}

// `image_data` is the Buffer of the common record's image, which a picture that is that image
// shares.
NapiResult<napi_value> stored_picture_to_js(napi_env env, StoredPicture picture, std::optional<napi_value> image_data) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_value(env, object, "kind", uint32_t{picture.kind}, uint32_to_js));
  SONITAG_TRY(write_value(env, object, "mimeType", picture.mime_type, string_to_js));
  SONITAG_TRY(write_value(env, object, "description", picture.description, string_to_js));
  SONITAG_TRY(write_field(env, object, "width", picture.width, uint32_to_js));
  SONITAG_TRY(write_field(env, object, "height", picture.height, uint32_to_js));
  // Both conditions are needed: without a Buffer from the common image, the picture's own bytes
  // are converted even if the flag is set. Two pictures with the flag get the very same Buffer
  // object, so a write through one shows in the other.
  if (picture.data_is_image && image_data) {
    SONITAG_TRY(write_property(env, object, "data", *image_data));
  } else {
    SONITAG_TRY(write_value(env, object, "data", std::move(picture.data), picture_to_js));
  }
  return object;
}

NapiResult<napi_value> stored_tag_to_js(napi_env env, StoredTag tag, std::optional<napi_value> image_data) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_value(env, object, "format", tag.format, string_to_js));
  SONITAG_TRY(write_value(env, object, "primary", tag.primary, bool_to_js));
  SONITAG_TRY(write_value(env, object, "items", std::move(tag.items),
                          [](napi_env e, std::vector<StoredItem> items) { return list_to_js(e, std::move(items), item_to_js); }));
  // Both lambdas hold image_data by reference, which works because write_value runs its converter
  // before it returns.
  SONITAG_TRY(write_value(env, object, "pictures", std::move(tag.pictures), [&](napi_env e, std::vector<StoredPicture> pictures) {
    return list_to_js(e, std::move(pictures), [&](napi_env e2, StoredPicture picture) {
      return stored_picture_to_js(e2, std::move(picture), image_data);
    });
  }));
  return object;
}

// The groups below are left out when none of their fields is present, like any absent field.
std::optional<ReplayGain> present(ReplayGain gain) {
  // An optional that holds an empty string differs from an absent one, so a gain whose only field
  // is an empty trackGain still gives a group.
  if (gain == ReplayGain{}) return std::nullopt;
  return gain;
}

std::optional<MusicBrainzIds> present(MusicBrainzIds ids) {
  if (ids == MusicBrainzIds{}) return std::nullopt;
  return ids;
}

// Record is deduced from the record and from the table, so pairing a table with the wrong struct
// does not compile. Table order becomes property order: kCreditFields gives conductor, remixer,
// lyrics.
template <class Record, size_t N>
NapiStatus write_texts(napi_env env, napi_value object, Record& record, const TextField<Record> (&fields)[N]) {
  for (const TextField<Record>& field : fields) {
    SONITAG_TRY(write_field(env, object, field.key, record.*field.member, string_to_js));
  }
  return {};
}

NapiResult<napi_value> replay_gain_to_js(napi_env env, ReplayGain gain) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_texts(env, object, gain, kReplayGainFields));
  return object;
}

NapiResult<napi_value> musicbrainz_to_js(napi_env env, MusicBrainzIds ids) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_texts(env, object, ids, kMusicBrainzFields));
  // Lists cannot stand in the text table, so they follow its four rows, as ids[4] and ids[5] do in
  // the maker.
  SONITAG_TRY(write_field(env, object, "artistIds", ids.artist, string_list_to_js));
  SONITAG_TRY(write_field(env, object, "albumArtistIds", ids.album_artist, string_list_to_js));
  return object;
}

NapiResult<napi_value> common_to_js(napi_env env, CommonFields common) {
  // readTags' own conversion, so that these ten fields are its record exactly.
  SONITAG_ASSIGN(napi_value object, tags_to_js(env, std::move(common.tags)));
  // Only common.tags has been moved from; the other members are still whole. From here on the
  // calls keep the order of MetadataWriter::common, so a new field goes in at the same place in
  // both.
  SONITAG_TRY(write_field(env, object, "composers", common.composers, string_list_to_js));
  SONITAG_TRY(write_field(env, object, "lyricists", common.lyricists, string_list_to_js));
  SONITAG_TRY(write_texts(env, object, common, kCreditFields));
  SONITAG_TRY(write_field(env, object, "bpm", common.bpm, uint32_to_js));
  SONITAG_TRY(write_field(env, object, "compilation", common.compilation, bool_to_js));
  SONITAG_TRY(write_texts(env, object, common, kCommonTextFields));
  // Made optional first, so that write_field can leave out the whole property instead of writing
  // an empty object.
  auto replay_gain = present(std::move(common.replay_gain));
  SONITAG_TRY(write_field(env, object, "replayGain", replay_gain, replay_gain_to_js));
  auto musicbrainz = present(std::move(common.musicbrainz));
  SONITAG_TRY(write_field(env, object, "musicBrainz", musicbrainz, musicbrainz_to_js));
  return object;
}

}  // namespace

NapiResult<napi_value> metadata_to_js(napi_env env, MetadataRecord record) {
  // When nothing was made, the code below reads the same record, so make_metadata has to leave it
  // whole in that case.
  if (auto made = make_metadata(env, record)) return std::move(*made);
  PropertyKeys keys;
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_value(env, object, "container", record.container, string_to_js));
  // The codec is the headers' word; an empty one means they did not say.
  std::optional<std::string> codec;
  // Must come before record.audio is moved into the audio object.
  if (!record.audio.codec.empty()) codec = std::move(record.audio.codec);
  SONITAG_TRY(write_field(env, object, "codec", codec, string_to_js));
  SONITAG_TRY(write_value(env, object, "audio", std::move(record.audio), audio_to_js));
  // The common record first, so that the picture its image came from can share the image's Buffer.
  SONITAG_ASSIGN(napi_value common, common_to_js(env, std::move(record.common)));
  std::optional<napi_value> image_data;
  // The Buffer is read back from the finished object, as the image's bytes went into tags_to_js
  // with common.tags. Without an image, image_data stays empty and each stored picture gets a
  // Buffer of its own.
  SONITAG_ASSIGN(std::optional<napi_value> image, read_property(env, common, "image"));
  if (image) {
    SONITAG_ASSIGN(image_data, read_property(env, *image, "data"));
  }
  SONITAG_TRY(write_value(env, object, "tags", std::move(record.tags), [&](napi_env e, std::vector<StoredTag> tags) {
    return list_to_js(e, std::move(tags), [&](napi_env e2, StoredTag tag) {
      return stored_tag_to_js(e2, std::move(tag), image_data);
    });
  }));
  // Written last although built earlier, as property order follows the writes: common comes after
  // tags.
  SONITAG_TRY(write_property(env, object, "common", common));
  return object;
}

}  // namespace sonitag::lib
