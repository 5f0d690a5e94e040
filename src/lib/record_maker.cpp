#include "lib/record_maker.h"

#include <array>
#include <utility>

#include "lib/caller_buffer.h"
#include "lib/environment.h"
#include "lib/js_values.h"

namespace sonitag::lib {

namespace {

// Present fields in record order, absent ones left out; a position passes undefined when it is
// absent and null for a number it lacks.
constexpr const char kSource[] = R"((function (title, artists, album, year, genre, trackNo, trackOf, albumArtists,
                    comment, discNo, discOf, data, mimeType, description) {
  'use strict';
  const record = {};
  if (title !== undefined) record.title = title;
  if (artists !== undefined) record.artists = artists;
  if (album !== undefined) record.album = album;
  if (year !== undefined) record.year = year;
  if (genre !== undefined) record.genre = genre;
  if (trackNo !== undefined) record.track = position(trackNo, trackOf);
  if (albumArtists !== undefined) record.albumArtists = albumArtists;
  if (comment !== undefined) record.comment = comment;
  if (discNo !== undefined) record.disc = position(discNo, discOf);
  if (data !== undefined) {
    const image = { data };
    if (mimeType !== undefined) image.mimeType = mimeType;
    if (description !== undefined) image.description = description;
    record.image = image;
  }
  return record;
  function position(no, of) {
    const p = {};
    if (no !== null) p.no = no;
    if (of !== null) p.of = of;
    return p;
  }
}))";

napi_ref maker_of(napi_env env) {
  Environment* environment = environment_of(env);
  return environment != nullptr ? environment->record_maker : nullptr;
}

struct Arguments {
  explicit Arguments(napi_env e) : env(e) {}
  napi_env env;
  napi_value undefined = nullptr;
  napi_value null = nullptr;
  std::optional<CallError> error;

  napi_value text(const std::optional<std::string>& value) {
    if (!value || error) return undefined;
    return keep(string_to_js(env, *value));
  }
  napi_value number(const std::optional<uint32_t>& value, napi_value absent) {
    if (!value || error) return absent;
    return keep(uint32_to_js(env, *value));
  }
  napi_value list(const std::optional<std::vector<std::string>>& texts) {
    if (!texts || error) return undefined;
    napi_value array = nullptr;
    if (!note(napi_create_array_with_length(env, texts->size(), &array), "Failed to create napi Array")) return undefined;
    for (size_t i = 0; i < texts->size() && !error; ++i) {
      napi_value text = keep(string_to_js(env, (*texts)[i]));
      if (error) break;
      napi_status status = napi_set_element(env, array, static_cast<uint32_t>(i), text);
      if (status != napi_ok) error = CallError{status, "Failed to set element with index `" + std::to_string(i) + "`", nullptr};
    }
    return array;
  }
  napi_value keep(NapiResult<napi_value> value) {
    if (value.ok()) return *value;
    error = std::move(value).error();
    return undefined;
  }
  bool note(napi_status status, const char* message) {
    if (status != napi_ok && !error) error = CallError{status, message, nullptr};
    return status == napi_ok;
  }
};

}  // namespace

void install_record_maker(napi_env env) {
  // An exception already pending (a failed registration) is the entry's to report.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending || maker_of(env) != nullptr) return;
  napi_value source = nullptr;
  napi_value maker = nullptr;
  napi_ref ref = nullptr;
  if (napi_create_string_utf8(env, kSource, sizeof(kSource) - 1, &source) != napi_ok ||
      napi_run_script(env, source, &maker) != napi_ok || napi_create_reference(env, maker, 1, &ref) != napi_ok) {
    // Compiling may be refused (a host without scripts): clear what it raised and go on.
    napi_value ignored = nullptr;
    if (napi_is_exception_pending(env, &pending) == napi_ok && pending) napi_get_and_clear_last_exception(env, &ignored);
    return;
  }
  Environment* environment = environment_of(env);
  if (environment != nullptr) environment->record_maker = ref;
  else napi_delete_reference(env, ref);
}

std::optional<NapiResult<napi_value>> make_record(napi_env env, ApiAudioTags& tags) {
  napi_ref ref = maker_of(env);
  if (ref == nullptr) return std::nullopt;
  Arguments in(env);
  napi_value maker = nullptr;
  SONITAG_TRY(check(napi_get_undefined(env, &in.undefined), "Failed to create napi undefined value"));
  SONITAG_TRY(check(napi_get_null(env, &in.null), "Failed to convert absent value into null"));
  SONITAG_TRY(check(napi_get_reference_value(env, ref, &maker), "Failed to create napi Object"));
  auto position = [&](const std::optional<ApiPosition>& p, napi_value& no, napi_value& of) {
    no = p ? in.number(p->no, in.null) : in.undefined;
    of = p ? in.number(p->of, in.null) : in.undefined;
  };
  std::array<napi_value, 14> argv{};
  argv[0] = in.text(tags.title);
  argv[1] = in.list(tags.artists);
  argv[2] = in.text(tags.album);
  argv[3] = in.number(tags.year, in.undefined);
  argv[4] = in.text(tags.genre);
  position(tags.track, argv[5], argv[6]);
  argv[7] = in.list(tags.album_artists);
  argv[8] = in.text(tags.comment);
  position(tags.disc, argv[9], argv[10]);
  argv[11] = in.undefined;
  argv[12] = in.undefined;
  argv[13] = in.undefined;
  if (tags.image && !in.error) {
    argv[11] = in.keep(picture_to_js(env, std::move(tags.image->data)));
    argv[12] = in.text(tags.image->mime_type);
    argv[13] = in.text(tags.image->description);
  }
  if (in.error) return NapiResult<napi_value>(fail(std::move(*in.error)));
  napi_value record = nullptr;
  SONITAG_TRY(check(napi_call_function(env, in.undefined, maker, argv.size(), argv.data(), &record),
                    "Failed to create napi Object"));
  return NapiResult<napi_value>(record);
}

}  // namespace sonitag::lib
