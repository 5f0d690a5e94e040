/*
 * Flattens the nested field rows into a list of names and types, then turns that list into frozen
 * JavaScript objects on the exports object. describe_fields walks the record types recursively and
 * touches no JavaScript; define_field_list runs it from CommonFields and converts the result in
 * the same order, setting `fields` last so that a failure on the way defines nothing.
 */
#include "lib/field_list.h"

#include <string>
#include <type_traits>
#include <vector>

#include "util/field_table.h"

namespace sonitag::lib {

namespace {

constexpr char kFailure[] = "Failed to register export `fields`";

struct Described {
  // Owned, because the name is joined from prefix and key; the type below points to a string
  // literal.
  std::string name;
  const char* type;
  bool in_tags;
};

template <class T>
const char* type_of() {
  // Positions and images are recognized by their exact type before any shape is asked for.
  // Whatever matches none of the tests is reported as "boolean", so a new shape needs a branch of
  // its own here.
  if constexpr (std::is_same_v<T, ApiPosition>) return "position";
  else if constexpr (std::is_same_v<T, ApiImage>) return "image";
  else if constexpr (shape_of<T>() == Shape::text) return "string";
  else if constexpr (shape_of<T>() == Shape::texts) return "string[]";
  else if constexpr (shape_of<T>() == Shape::number) return "number";
  else return "boolean";
}

template <class Record>
void describe_fields(std::vector<Described>& out, const std::string& prefix) {
  for_each_field<Record>([&](const auto& row) {
    using Row = std::remove_cvref_t<decltype(row)>;
    using Value = PropertyValue<FieldValue<Record, decltype(row.where)>>;
    // A merged record adds no level to the name: its fields are listed with the prefix of the
    // record around it.
    if constexpr (Row::presence == Presence::merged) {
      describe_fields<Value>(out, prefix);
    } else if constexpr (!is_stored<Row>) {
      // A group extends the prefix: from an empty prefix, key "a" passes "a." down, and a field
      // "b" inside it is listed as "a.b".
      describe_fields<Value>(out, prefix + row.key + ".");
    } else {
      // Record is the type whose rows are being walked at this depth, so the flag is true just for
      // rows that belong to ApiAudioTags directly, not for those of a group nested in it.
      out.push_back({prefix + row.key, type_of<Value>(), std::is_same_v<Record, ApiAudioTags>});
    }
  });
}

NapiResult<napi_value> frozen(napi_env env, napi_value value) {
  SONITAG_TRY(check(napi_object_freeze(env, value), kFailure));
  return value;
}

NapiResult<napi_value> field_value(napi_env env, const Described& field) {
  napi_value object = nullptr, name = nullptr, type = nullptr, in_tags = nullptr;
  SONITAG_TRY(check(napi_create_object(env, &object), kFailure));
  SONITAG_TRY(check(napi_create_string_utf8(env, field.name.data(), field.name.size(), &name), kFailure));
  SONITAG_TRY(check(napi_create_string_utf8(env, field.type, NAPI_AUTO_LENGTH, &type), kFailure));
  SONITAG_TRY(check(napi_get_boolean(env, field.in_tags, &in_tags), kFailure));
  SONITAG_TRY(check(napi_set_named_property(env, object, "name", name), kFailure));
  SONITAG_TRY(check(napi_set_named_property(env, object, "type", type), kFailure));
  SONITAG_TRY(check(napi_set_named_property(env, object, "inTags", in_tags), kFailure));
  return frozen(env, object);
}

}  // namespace

NapiStatus define_field_list(napi_env env, napi_value exports) {
  std::vector<Described> fields;
  // Collected before the array is made, so that its length is known.
  describe_fields<CommonFields>(fields, "");
  napi_value array = nullptr;
  SONITAG_TRY(check(napi_create_array_with_length(env, fields.size(), &array), kFailure));
  for (uint32_t i = 0; i < fields.size(); ++i) {
    SONITAG_ASSIGN(napi_value field, field_value(env, fields[i]));
    SONITAG_TRY(check(napi_set_element(env, array, i, field), kFailure));
  }
  SONITAG_ASSIGN(napi_value list, frozen(env, array));
  return check(napi_set_named_property(env, exports, "fields", list), kFailure);
}

}  // namespace sonitag::lib
