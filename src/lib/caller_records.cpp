/*
 * Converts between a JavaScript caller's objects and the internal records, by walking the rows of
 * the field table instead of naming fields by hand. Going in, values are read by record_from_js,
 * and options are first checked for unknown names. Going out, tags_to_js and metadata_to_js try
 * make_object and fall back on PropertyWriter, which recurses through merged, nested and listed
 * records. Outgoing records are taken by value, because their bytes are moved into Buffers and the
 * record is spent afterwards.
 */
#include "lib/caller_records.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/caller_buffer.h"
#include "lib/caller_values.h"
#include "lib/js_values.h"
#include "lib/record_fields.h"
#include "lib/record_maker.h"
#include "util/field_table.h"

namespace sonitag::lib {

namespace {

// Calls `step(row)` for each row of `Record` until one fails.
template <class Record, class Step>
NapiStatus each_field(Step&& step) {
  NapiStatus status;
  // The fold over && stops at the first row whose status is not ok, so later rows are not visited
  // and that status is the one returned. A record with no rows returns the default status.
  std::apply([&](const auto&... rows) { ((status = step(rows), status.ok()) && ...); }, RecordFields<Record>::fields);
  return status;
}

// Builds objects property by property, each key made once per call.
class PropertyWriter {
 public:
  // shared_image may be null. Otherwise the picture it points to must stay in place while the
  // writer is used, since pictures are recognised by comparing their address with it.
  PropertyWriter(napi_env env, PictureBytes* shared_image) : env_(env), shared_image_(shared_image) {}

  template <class Record>
  NapiResult<napi_value> object(Record& record) {
    SONITAG_ASSIGN(napi_value object, new_object(env_));
    SONITAG_TRY(fields(object, record));
    return object;
  }

 private:
  template <class Record>
  NapiStatus fields(napi_value object, Record& record) {
    return each_field<Record>([&](const auto& row) -> NapiStatus {
      using Row = std::remove_cvref_t<decltype(row)>;
      if constexpr (Row::presence == Presence::merged) {
        // A merged record gets no object of its own: its fields are written straight onto the
        // object being filled.
        return fields(object, std::invoke(row.where, record));
      } else {
        NapiStatus status;
        // An absent field leaves status at its default, so no property is written for it and the
        // walk goes on.
        use_if_present(row, record, [&](auto& value) { status = property(object, row.key, value); });
        return status;
      }
    });
  }

  template <class T>
  NapiStatus property(napi_value object, const char* key, T& value) {
    SONITAG_ASSIGN(napi_value converted, to_js(value));
    return write_property(env_, object, key, converted);
  }

  NapiResult<napi_value> to_js(const std::string& text) { return string_to_js(env_, text); }
  NapiResult<napi_value> to_js(uint32_t number) { return uint32_to_js(env_, number); }
  NapiResult<napi_value> to_js(uint8_t number) { return uint32_to_js(env_, number); }
  NapiResult<napi_value> to_js(double number) { return double_to_js(env_, number); }
  NapiResult<napi_value> to_js(bool flag) { return bool_to_js(env_, flag); }
  NapiResult<napi_value> to_js(Bytes& bytes) { return buffer_to_js(env_, std::move(bytes)); }
  NapiResult<napi_value> to_js(PictureBytes& picture) {
    if (&picture == shared_image_) return shared();
    return picture_to_js(env_, std::move(picture));
  }
  NapiResult<napi_value> to_js(const PictureOrImage& picture) {
    if (picture.is_image && shared_image_ != nullptr) return shared();
    return picture_to_js(env_, std::move(picture.data));
  }
  NapiResult<napi_value> to_js(std::vector<std::string>& texts) {
    return list_to_js(env_, std::move(texts), string_to_js);
  }
  template <DescribedRecord Record>
  NapiResult<napi_value> to_js(Record& record) {
    return object(record);
  }
  template <DescribedRecord Record>
  NapiResult<napi_value> to_js(std::vector<Record>& records) {
    // Each element arrives as a parameter of its own, at a new address, so a PictureBytes inside
    // it cannot match shared_image_ by address; PictureOrImage carries the is_image flag instead.
    return list_to_js(env_, std::move(records), [&](napi_env, Record record) { return object(record); });
  }

  // The Buffer of the image that stored pictures share, made when it is first named.
  NapiResult<napi_value> shared() {
    // The first field to name the image moves its bytes out, whichever field that is in row order.
    // A second move would find them gone, so later fields get the same handle.
    if (shared_made_ == nullptr) {
      SONITAG_ASSIGN(shared_made_, picture_to_js(env_, std::move(*shared_image_)));
    }
    return shared_made_;
  }

  napi_env env_;
  PictureBytes* shared_image_;
  napi_value shared_made_ = nullptr;
};

template <class Record>
NapiResult<napi_value> by_property(napi_env env, Record& record) {
  PropertyKeys keys;
  return PropertyWriter(env, shared_image_of(record)).object(record);
}

}  // namespace

NapiResult<ApiAudioTags> tags_from_js(napi_env env, napi_value value) { return record_from_js<ApiAudioTags>(env, value); }

NapiResult<MetadataOptions> metadata_options_from_js(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, value, &type), "Failed to convert JavaScript value into an object"));
  // Only undefined stands for the defaults; null goes on to object_from_js like any other value.
  if (type == napi_undefined) return MetadataOptions{};
  SONITAG_ASSIGN(napi_value object, object_from_js(env, value));
  using Options = ApiMetadataOptions;
  // Options that are misspelt or that this version does not know are refused, not ignored.
  static const std::vector<std::string_view> kNames = field_names<Options>();
  // Names are checked before values are read, so a misspelt option is reported even when another
  // option has a wrong value.
  SONITAG_TRY(on_field(check_names(env, object, kNames), std::string(" on ") + RecordFields<Options>::name));
  SONITAG_ASSIGN(Options given, record_from_js<Options>(env, object));
  std::optional<MetadataOptions> options = metadata_options(given);
  if (!options) {
    // The message reads *given.duration, so it relies on metadata_options returning nothing only
    // when a duration was given.
    return host_error(napi_invalid_arg, "Expected `" + std::string(kDurationTexts[0]) + "` or `" + kDurationTexts[1] +
                                            "`, not `" + *given.duration + "` on " + RecordFields<Options>::name + ".duration");
  }
  return *options;
}

NapiResult<napi_value> tags_to_js(napi_env env, ApiAudioTags tags) {
  // When make_object returns nothing it must have left the record unspent, since by_property then
  // moves the bytes out of that same record.
  if (auto made = make_object(env, tags)) return std::move(*made);
  return by_property(env, tags);
}

NapiResult<napi_value> metadata_to_js(napi_env env, MetadataRecord record) {
  if (auto made = make_object(env, record)) return std::move(*made);
  return by_property(env, record);
}

NapiResult<napi_value> recovered_to_js(napi_env env, std::vector<Recovered> done) {
  // Each record gets its own PropertyWriter, so a Buffer is shared within one record but not
  // between two.
  return list_to_js(env, std::move(done), [](napi_env e, Recovered one) { return by_property(e, one); });
}

NapiResult<std::vector<std::string>> string_list_from_js(napi_env env, napi_value value) {
  return list_from_js(env, value, string_from_js);
}

NapiResult<std::vector<std::string>> property_names(napi_env env, napi_value object) {
  napi_value names = nullptr;
  // Integer keys are asked for as strings because the list is then read as texts: the key of {7:
  // "a"} comes back as "7", not as the number 7.
  SONITAG_TRY(check(napi_get_all_property_names(env, object, napi_key_own_only,
                                                static_cast<napi_key_filter>(napi_key_enumerable | napi_key_skip_symbols),
                                                napi_key_numbers_to_strings, &names),
                    "Failed to get the property names of an object"));
  return string_list_from_js(env, names);
}

}  // namespace sonitag::lib
