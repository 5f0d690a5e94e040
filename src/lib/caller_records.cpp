#include "lib/caller_records.h"

#include <string>
#include <vector>

#include "lib/js_values.h"
#include "lib/record_fields.h"
#include "lib/record_maker.h"

namespace sonitag::lib {

namespace {

NapiResult<std::vector<std::string>> string_list_from_js(napi_env env, napi_value value) {
  bool is_array = false;
  SONITAG_TRY(check(napi_is_array(env, value, &is_array), "Failed to check given napi value is array"));
  if (!is_array) return host_error(napi_invalid_arg, "Given napi value is not an array");
  uint32_t length = 0;
  SONITAG_TRY(check(napi_get_array_length(env, value, &length), "Failed to get Array length"));
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < length; ++i) {
    napi_value element = nullptr;
    napi_status status = napi_get_element(env, value, i, &element);
    if (status != napi_ok) {
      return host_error(status, "Failed to get element with index `" + std::to_string(i) + "`");
    }
    SONITAG_ASSIGN(std::string text, string_from_js(env, element));
    texts.push_back(std::move(text));
  }
  return texts;
}

NapiResult<ApiPosition> position_from_js(napi_env env, napi_value value) {
  ApiPosition position;
  SONITAG_ASSIGN(position.no, read_field(env, value, "ApiPosition", "no", uint32_from_js));
  SONITAG_ASSIGN(position.of, read_field(env, value, "ApiPosition", "of", uint32_from_js));
  return position;
}

NapiResult<ApiImage> image_from_js(napi_env env, napi_value value) {
  SONITAG_ASSIGN(std::optional<Bytes> data, read_field(env, value, "ApiImage", "data", buffer_copy_from_js));
  if (!data.has_value()) return host_error(napi_invalid_arg, "Missing field `data`");
  ApiImage image{std::move(*data), std::nullopt, std::nullopt};
  SONITAG_ASSIGN(image.mime_type, read_field(env, value, "ApiImage", "mimeType", string_from_js));
  SONITAG_ASSIGN(image.description, read_field(env, value, "ApiImage", "description", string_from_js));
  return image;
}

NapiResult<napi_value> position_to_js(napi_env env, ApiPosition position) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_field(env, object, "no", position.no, uint32_to_js));
  SONITAG_TRY(write_field(env, object, "of", position.of, uint32_to_js));
  return object;
}

NapiResult<napi_value> image_to_js(napi_env env, ApiImage image) {
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_ASSIGN(napi_value data, picture_to_js(env, std::move(image.data)));
  SONITAG_TRY(write_property(env, object, "data", data));
  SONITAG_TRY(write_field(env, object, "mimeType", image.mime_type, string_to_js));
  SONITAG_TRY(write_field(env, object, "description", image.description, string_to_js));
  return object;
}

}  // namespace

NapiResult<ApiAudioTags> tags_from_js(napi_env env, napi_value value) {
  constexpr const char* kRecord = "ApiAudioTags";
  ApiAudioTags fields;
  SONITAG_ASSIGN(fields.title, read_field(env, value, kRecord, "title", string_from_js));
  SONITAG_ASSIGN(fields.artists, read_field(env, value, kRecord, "artists", string_list_from_js));
  SONITAG_ASSIGN(fields.album, read_field(env, value, kRecord, "album", string_from_js));
  SONITAG_ASSIGN(fields.year, read_field(env, value, kRecord, "year", uint32_from_js));
  SONITAG_ASSIGN(fields.genre, read_field(env, value, kRecord, "genre", string_from_js));
  SONITAG_ASSIGN(fields.track, read_field(env, value, kRecord, "track", position_from_js));
  SONITAG_ASSIGN(fields.album_artists, read_field(env, value, kRecord, "albumArtists", string_list_from_js));
  SONITAG_ASSIGN(fields.comment, read_field(env, value, kRecord, "comment", string_from_js));
  SONITAG_ASSIGN(fields.disc, read_field(env, value, kRecord, "disc", position_from_js));
  SONITAG_ASSIGN(fields.image, read_field(env, value, kRecord, "image", image_from_js));
  return fields;
}

NapiResult<napi_value> tags_to_js(napi_env env, ApiAudioTags tags) {
  if (auto made = make_record(env, tags)) return std::move(*made);
  SONITAG_ASSIGN(napi_value object, new_object(env));
  SONITAG_TRY(write_field(env, object, "title", tags.title, string_to_js));
  SONITAG_TRY(write_field(env, object, "artists", tags.artists, string_list_to_js));
  SONITAG_TRY(write_field(env, object, "album", tags.album, string_to_js));
  SONITAG_TRY(write_field(env, object, "year", tags.year, uint32_to_js));
  SONITAG_TRY(write_field(env, object, "genre", tags.genre, string_to_js));
  SONITAG_TRY(write_field(env, object, "track", tags.track, position_to_js));
  SONITAG_TRY(write_field(env, object, "albumArtists", tags.album_artists, string_list_to_js));
  SONITAG_TRY(write_field(env, object, "comment", tags.comment, string_to_js));
  SONITAG_TRY(write_field(env, object, "disc", tags.disc, position_to_js));
  SONITAG_TRY(write_field(env, object, "image", tags.image, image_to_js));
  return object;
}

NapiResult<napi_value> string_list_to_js(napi_env env, std::vector<std::string> texts) {
  return list_to_js(env, std::move(texts), string_to_js);
}

}  // namespace sonitag::lib
