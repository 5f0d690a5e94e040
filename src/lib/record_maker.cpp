#include "lib/record_maker.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lib/caller_buffer.h"
#include "lib/environment.h"
#include "lib/js_values.h"
#include "lib/record_text.h"
#include "util/field_table.h"

namespace sonitag::lib {

namespace {

// The source of a maker: one function per record, `Name(o)`, that sets the record's properties on
// `o` from the values of the text (`v`, read on at `i`) and beside it (`b`), as record_text.h
// writes them, leaving out the absent ones.
class MakerSource {
 public:
  template <class Root>
  static std::string of() {
    MakerSource maker;
    maker.record<Root>();
    return R"((function () {
  'use strict';
  const parse = JSON.parse;
  let v;
  let i;
  let b;
  function list(make) {
    const a = [];
    for (let n = v[i++]; n > 0; n--) a.push(make({}));
    return a;
  }
)" + maker.functions_ + "  return function (text, ...beside) {\n    v = parse(text);\n    i = 0;\n    b = beside;\n" +
           "    try {\n      return " + RecordFields<Root>::name + "({});\n    } finally {\n      v = b = undefined;\n    }\n  };\n})()";
  }

 private:
  // Emits the function of `Record` and of the records it holds, each once.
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
    } else {
      if (Row::presence == Presence::always) {
        return "    " + property + " = " + (goes_beside<Value> ? "b[v[i++]]" : "v[i++]") + ";\n";
      }
      return "    x = v[i++]; if (x !== null) " + property + " = " + (goes_beside<Value> ? "b[x]" : "x") + ";\n";
    }
  }

  std::string functions_;
  std::vector<std::string_view> made_;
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

NapiResult<napi_value> beside_to_js(napi_env env, Beside& value) {
  if (Bytes** bytes = std::get_if<Bytes*>(&value)) return buffer_to_js(env, std::move(**bytes));
  if (PictureBytes** picture = std::get_if<PictureBytes*>(&value)) return picture_to_js(env, std::move(**picture));
  return double_to_js(env, std::get<double>(value));
}

template <class Root>
NapiResult<napi_value> call_maker(napi_env env, napi_ref ref, Root& record) {
  RecordText text = record_text(record);
  std::vector<napi_value> argv(1 + text.beside.size());
  napi_value maker = nullptr;
  napi_value undefined = nullptr;
  SONITAG_TRY(check(napi_get_undefined(env, &undefined), "Failed to create napi undefined value"));
  SONITAG_TRY(check(napi_get_reference_value(env, ref, &maker), "Failed to create napi Object"));
  SONITAG_ASSIGN(argv[0], string_to_js(env, text.json));
  for (size_t i = 0; i < text.beside.size(); ++i) {
    SONITAG_ASSIGN(argv[1 + i], beside_to_js(env, text.beside[i]));
  }
  napi_value object = nullptr;
  SONITAG_TRY(check(napi_call_function(env, undefined, maker, argv.size(), argv.data(), &object),
                    "Failed to create napi Object"));
  return object;
}

template <class Root>
std::optional<NapiResult<napi_value>> make(napi_env env, Root& record) {
  napi_ref ref = maker_of(env, maker_kind<Root>());
  if (ref == nullptr) return std::nullopt;
  return call_maker(env, ref, record);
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
