#include "lib/record_maker.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/caller_buffer.h"
#include "lib/environment.h"
#include "lib/js_values.h"
#include "util/field_table.h"

namespace sonitag::lib {

namespace {

// A maker is called with a record's values as its arguments, row by row of util/field_table.h:
// an absent value is null; a record that might have been absent is 1 and then its values; a list
// of records or of texts, its length and then each. MakerSource writes the function that reads
// them back, MakerArguments the arguments.

// One function per record, `Name(o)`, that sets the record's properties on `o` from the values
// (`v`, read on at `i`), leaving out the absent ones. It stores properties and elements as the
// property-by-property way does, and calls nothing a caller could have replaced (no method of
// Array.prototype, no global).
class MakerSource {
 public:
  template <class Root>
  static std::string of() {
    MakerSource maker;
    maker.record<Root>();
    return R"((function () {
  'use strict';
  let v;
  let i;
  function list(make) {
    const a = [];
    for (let k = 0, n = v[i++]; k < n; k++) a[k] = make({});
    return a;
  }
  function texts(n) {
    const a = [];
    for (let k = 0; k < n; k++) a[k] = v[i++];
    return a;
  }
)" + maker.functions_ +
           "  return function (...values) {\n    v = values;\n    i = 0;\n    try {\n      return " +
           RecordFields<Root>::name + "({});\n    } finally {\n      v = undefined;\n    }\n  };\n})()";
  }

 private:
  // Writes the function of `Record` and of the records it holds, each once.
  template <class Record>
  void record() {
    std::string_view name = RecordFields<Record>::name;
    for (std::string_view made : made_) {
      if (made == name) return;
    }
    made_.push_back(name);
    std::string body;
    for_each_field<Record>([&](const auto& row) { body += statement<Record>(row); });
    functions_ += "  function " + std::string(name) + "(o) {\n    let x;\n" + body + "    return o;\n  }\n";
  }

  template <class Record, class Row>
  std::string statement(const Row& row) {
    using Value = PropertyValue<FieldValue<Record, decltype(row.where)>>;
    constexpr Shape shape = shape_of<Value>();
    const std::string property = std::string("o.") + (row.key != nullptr ? row.key : "");
    if constexpr (Row::presence == Presence::merged) {
      record<Value>();
      return std::string("    ") + RecordFields<Value>::name + "(o);\n";
    } else if constexpr (shape == Shape::records) {
      using Element = typename ElementOf<Value>::type;
      record<Element>();
      return "    " + property + " = list(" + RecordFields<Element>::name + ");\n";
    } else if constexpr (shape == Shape::record) {
      record<Value>();
      std::string make = std::string(RecordFields<Value>::name) + "({})";
      if (Row::presence == Presence::always) return "    " + property + " = " + make + ";\n";
      return "    if (v[i++] !== null) " + property + " = " + make + ";\n";
    } else if constexpr (shape == Shape::texts) {
      if (Row::presence == Presence::always) return "    " + property + " = texts(v[i++]);\n";
      return "    x = v[i++]; if (x !== null) " + property + " = texts(x);\n";
    } else {
      if (Row::presence == Presence::always) return "    " + property + " = v[i++];\n";
      return "    x = v[i++]; if (x !== null) " + property + " = x;\n";
    }
  }

  std::string functions_;
  std::vector<std::string_view> made_;
};

// The most values a maker is called with: the host puts every argument of a call on the stack,
// which a tag of many thousand items would overflow. A larger record is built property by
// property.
constexpr size_t kMostArguments = 16384;

// The values of a record, made into JavaScript values in the order MakerSource reads them. The
// record's bytes become Buffers only once all the values are made, so that a record with too many
// values, or a failure, leaves them in the record. The first failure is kept and ends the making
// of values.
class MakerArguments {
 public:
  MakerArguments(napi_env env, PictureBytes* shared_image) : env_(env), shared_image_(shared_image) {
    keep(check(napi_get_null(env, &null_), "Failed to convert absent value into null"));
    values.reserve(64);
  }

  template <class Record>
  void fields(Record& record) {
    for_each_field<Record>([&](const auto& row) {
      using Row = std::remove_cvref_t<decltype(row)>;
      if (!status.ok() || too_many()) return;
      if constexpr (Row::presence == Presence::merged) {
        fields(std::invoke(row.where, record));
      } else {
        bool present = use_if_present(row, record, [&](auto& value) {
          // A record that might have been absent is marked as there.
          if constexpr (Row::presence != Presence::always && shape_of<std::remove_cvref_t<decltype(value)>>() == Shape::record) {
            add(uint32_t{1});
          }
          add(value);
        });
        if (!present) values.push_back(null_);
      }
    });
  }

  bool too_many() const { return values.size() > kMostArguments; }

  // Moves the bytes into their Buffers; the values are complete after.
  void make_buffers() {
    for (const Pending& pending : pending_) {
      if (!status.ok()) return;
      if (pending.bytes != nullptr) push_at(pending.at, buffer_to_js(env_, std::move(*pending.bytes)));
      else push_at(pending.at, picture_to_js(env_, std::move(*pending.picture)));
    }
    for (size_t at : shared_again_) values[at] = values[*shared_at_];
  }

  std::vector<napi_value> values;
  NapiStatus status;

 private:
  struct Pending {
    size_t at;
    Bytes* bytes;
    PictureBytes* picture;
  };

  void add(const std::string& text) { push(string_to_js(env_, text)); }
  void add(uint32_t number) { push(uint32_to_js(env_, number)); }
  void add(uint8_t number) { push(uint32_to_js(env_, number)); }
  void add(double number) { push(double_to_js(env_, number)); }
  void add(bool flag) { push(bool_to_js(env_, flag)); }
  void add(Bytes& bytes) { later(Pending{values.size(), &bytes, nullptr}); }
  void add(PictureBytes& picture) {
    if (&picture == shared_image_) return shared();
    later(Pending{values.size(), nullptr, &picture});
  }
  void add(const PictureOrImage& picture) {
    if (picture.is_image && shared_image_ != nullptr) return shared();
    later(Pending{values.size(), nullptr, &picture.data});
  }
  void add(const std::vector<std::string>& texts) {
    add(static_cast<uint32_t>(texts.size()));
    for (const std::string& text : texts) add(text);
  }
  template <DescribedRecord Record>
  void add(Record& record) {
    fields(record);
  }
  template <DescribedRecord Record>
  void add(std::vector<Record>& records) {
    add(static_cast<uint32_t>(records.size()));
    for (Record& record : records) fields(record);
  }

  // The image that stored pictures share becomes one Buffer, given again where it is named again.
  void shared() {
    if (shared_at_) {
      shared_again_.push_back(values.size());
      values.push_back(null_);
      return;
    }
    shared_at_ = values.size();
    later(Pending{values.size(), nullptr, shared_image_});
  }

  void later(Pending pending) {
    pending_.push_back(pending);
    values.push_back(null_);
  }
  void push(NapiResult<napi_value> value) {
    if (!value.ok()) return keep(fail(std::move(value).error()));
    values.push_back(*value);
  }
  void push_at(size_t at, NapiResult<napi_value> value) {
    if (!value.ok()) return keep(fail(std::move(value).error()));
    values[at] = *value;
  }
  void keep(NapiStatus result) {
    if (status.ok() && !result.ok()) status = std::move(result);
  }

  napi_env env_;
  PictureBytes* shared_image_;
  napi_value null_ = nullptr;
  std::vector<Pending> pending_;
  std::optional<size_t> shared_at_;
  std::vector<size_t> shared_again_;
};

// The records the makers build, in the order of RecordMaker.
using Roots = std::tuple<ApiAudioTags, MetadataRecord>;
constexpr size_t kMakers = static_cast<size_t>(RecordMaker::count);
static_assert(std::tuple_size_v<Roots> == kMakers);

template <class Root, size_t I = 0>
constexpr RecordMaker maker_kind() {
  if constexpr (std::is_same_v<Root, std::tuple_element_t<I, Roots>>) return static_cast<RecordMaker>(I);
  else return maker_kind<Root, I + 1>();
}

template <size_t... I>
std::array<std::string, kMakers> sources(std::index_sequence<I...>) {
  return {MakerSource::of<std::tuple_element_t<I, Roots>>()...};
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

NapiResult<napi_value> call_maker(napi_env env, napi_ref ref, MakerArguments& arguments) {
  arguments.make_buffers();
  SONITAG_TRY(std::move(arguments.status));
  napi_value maker = nullptr;
  napi_value undefined = nullptr;
  SONITAG_TRY(check(napi_get_undefined(env, &undefined), "Failed to create napi undefined value"));
  SONITAG_TRY(check(napi_get_reference_value(env, ref, &maker), "Failed to create napi Object"));
  napi_value object = nullptr;
  SONITAG_TRY(check(napi_call_function(env, undefined, maker, arguments.values.size(), arguments.values.data(), &object),
                    "Failed to create napi Object"));
  return object;
}

template <class Root>
std::optional<NapiResult<napi_value>> make(napi_env env, Root& record) {
  napi_ref ref = maker_of(env, maker_kind<Root>());
  if (ref == nullptr) return std::nullopt;
  MakerArguments arguments(env, shared_image_of(record));
  arguments.fields(record);
  if (arguments.too_many()) return std::nullopt;
  return call_maker(env, ref, arguments);
}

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
  std::array<std::string, kMakers> source = sources(std::make_index_sequence<kMakers>());
  std::array<napi_ref, kMakers> made{};
  for (size_t i = 0; i < kMakers; ++i) {
    if (!compile(env, source[i], made[i])) {
      for (napi_ref ref : made) {
        if (ref != nullptr) napi_delete_reference(env, ref);
      }
      return;
    }
  }
  environment->record_makers = made;
}

std::optional<NapiResult<napi_value>> make_object(napi_env env, ApiAudioTags& tags) { return make(env, tags); }

std::optional<NapiResult<napi_value>> make_object(napi_env env, MetadataRecord& record) { return make(env, record); }

}  // namespace sonitag::lib
