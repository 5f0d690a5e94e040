#include "lib/record_maker.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "lib/caller_buffer.h"
#include "lib/environment.h"
#include "lib/js_values.h"
#include "lib/metadata_text.h"

namespace sonitag::lib {

namespace {

// Present fields in record order, absent ones left out; a position passes undefined when it is
// absent and null for a number it lacks.
constexpr const char kTagsSource[] = R"((function (title, artists, album, year, genre, trackNo, trackOf, albumArtists,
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

constexpr size_t kMakers = static_cast<size_t>(RecordMaker::count);

std::string source_of(RecordMaker kind) {
  if (kind == RecordMaker::metadata) return metadata_maker_source();
  return std::string(kTagsSource, sizeof(kTagsSource) - 1);
}

napi_ref maker_of(napi_env env, RecordMaker kind) {
  Environment* environment = environment_of(env);
  return environment != nullptr ? environment->record_makers[static_cast<size_t>(kind)] : nullptr;
}

// Compiles one maker; false when the host refuses, with what it raised cleared.
bool compile(napi_env env, const std::string& source, napi_ref& ref) {
  napi_value text = nullptr;
  napi_value maker = nullptr;
  if (napi_create_string_utf8(env, source.data(), source.size(), &text) == napi_ok &&
      napi_run_script(env, text, &maker) == napi_ok && napi_create_reference(env, maker, 1, &ref) == napi_ok) {
    return true;
  }
  bool pending = false;
  napi_value ignored = nullptr;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) napi_get_and_clear_last_exception(env, &ignored);
  return false;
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
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
  // The objects built property by property instead, as where the host refuses; for the tests
  // of that way.
  const char* by_property = std::getenv("SONITAG_OBJECTS_BY_PROPERTY");
  if (by_property != nullptr && *by_property != '\0') return;
  Environment* environment = environment_of(env);
  if (environment == nullptr || environment->record_makers[0] != nullptr) return;
  // A host without scripts: either all of the makers or none, so that a read is built one way.
  std::array<napi_ref, kMakers> made{};
  for (size_t i = 0; i < kMakers; ++i) {
    if (!compile(env, source_of(static_cast<RecordMaker>(i)), made[i])) {
      for (napi_ref ref : made) {
        if (ref != nullptr) napi_delete_reference(env, ref);
      }
      return;
    }
  }
  environment->record_makers = made;
}

std::optional<NapiResult<napi_value>> make_record(napi_env env, ApiAudioTags& tags) {
  napi_ref ref = maker_of(env, RecordMaker::tags);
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

std::optional<NapiResult<napi_value>> make_metadata(napi_env env, MetadataRecord& record) {
  napi_ref ref = maker_of(env, RecordMaker::metadata);
  if (ref == nullptr) return std::nullopt;
  MetadataText text = metadata_text(record);
  std::vector<napi_value> argv(2 + text.buffers.size());
  napi_value maker = nullptr;
  napi_value undefined = nullptr;
  SONITAG_TRY(check(napi_get_undefined(env, &undefined), "Failed to create napi undefined value"));
  SONITAG_TRY(check(napi_get_reference_value(env, ref, &maker), "Failed to create napi Object"));
  SONITAG_ASSIGN(argv[0], string_to_js(env, text.json));
  argv[1] = undefined;
  if (record.audio.duration_ms) {
    SONITAG_ASSIGN(argv[1], double_to_js(env, *record.audio.duration_ms));
  }
  for (size_t i = 0; i < text.buffers.size(); ++i) {
    MetadataText::Source& source = text.buffers[i];
    if (source.bytes != nullptr) {
      SONITAG_ASSIGN(argv[2 + i], buffer_to_js(env, std::move(*source.bytes)));
    } else {
      SONITAG_ASSIGN(argv[2 + i], picture_to_js(env, std::move(*source.picture)));
    }
  }
  napi_value object = nullptr;
  SONITAG_TRY(check(napi_call_function(env, undefined, maker, argv.size(), argv.data(), &object),
                    "Failed to create napi Object"));
  return NapiResult<napi_value>(object);
}

}  // namespace sonitag::lib
