/*
 * Turns a caller's plain objects into metadata changes and write options, checking property names
 * before values are read. Changes are kept in two records of the same type, one of values to set
 * and one of fields to remove, which are passed down together: read_changes walks the rows,
 * read_change handles one property, and read_group leads back into read_changes for a nested
 * group. Pictures and custom fields lie outside the field table and are read last. The first error
 * ends the conversion, and callers append where it happened as it travels up.
 */
#include "lib/change_records.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/caller_values.h"
#include "lib/js_values.h"
#include "lib/record_fields.h"
#include "util/field_table.h"

namespace sonitag::lib {

namespace {

// These two names form the " on <record>.<field>" endings of the error messages.
constexpr const char* kChanges = kChangesName;
constexpr const char* kOptions = "WriteOptions";

// Node-API gives the JavaScript value null, not an error, as the prototype of an object that has
// none, so the type of the result answers the question.
NapiResult<bool> has_no_prototype(napi_env env, napi_value value) {
  napi_value prototype = nullptr;
  SONITAG_TRY(check(napi_get_prototype(env, value, &prototype), "Failed to get the prototype of an object"));
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, prototype, &type), "Failed to get the type of a value"));
  return type == napi_null;
}

// An object made by a literal, Object.create(null) or `new Object`: not an array, a function, a
// Buffer, a Date or an instance of another class, whose prototype is not Object.prototype.
NapiStatus check_plain_object(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, value, &type), "Failed to get the type of a value"));
  // napi_typeof reports null and functions as types of their own, so both fail here and never
  // reach the prototype calls below.
  bool plain = type == napi_object;
  if (plain) {
    // plain holds "is an array" for a moment and is inverted on the next line.
    SONITAG_TRY(check(napi_is_array(env, value, &plain), "Failed to check given napi value is array"));
    plain = !plain;
  }
  if (plain) {
    SONITAG_ASSIGN(bool without, has_no_prototype(env, value));
    if (!without) {
      napi_value prototype = nullptr;
      SONITAG_TRY(check(napi_get_prototype(env, value, &prototype), "Failed to get the prototype of an object"));
      // A plain object's prototype chain has at most one link: {} leads to Object.prototype, which
      // has none, and Object.create(null) ends at once. A Date leads to Date.prototype and from
      // there to Object.prototype, so it fails. The length of the chain is tested, not identity
      // with Object.prototype, so a literal made in another context passes too.
      SONITAG_ASSIGN(plain, has_no_prototype(env, prototype));
    }
  }
  if (plain) return {};
  return host_error(napi_object_expected, "Failed to convert JavaScript value into a plain object: " + describe(env, value));
}

// True when a group holds any field; each of its fields is a std::optional.
template <class Record>
bool any_field(const Record& record) {
  bool any = false;
  for_each_field<Record>([&](const auto& row) { any = any || std::invoke(row.where, record).has_value(); });
  return any;
}

// Declared ahead because the templates call each other in a circle: read_changes, read_change,
// read_group and read_changes again.
template <class Record>
NapiStatus read_changes(napi_env env, napi_value object, const char* record, Record& set, Record& removed);

// The changes a group of fields, or a position, holds: its own fields each given a value, null or
// nothing.
template <class Group>
NapiStatus read_group(napi_env env, napi_value value, Group& set, Group& removed) {
  SONITAG_TRY(check_plain_object(env, value));
  static const std::vector<std::string_view> kNames = field_names<Group>();
  // read_changes looks up only the names in the table, so without this check a misspelt field
  // would be ignored without an error.
  SONITAG_TRY(on_field(check_names(env, value, kNames), std::string(" on ") + RecordFields<Group>::name));
  return read_changes(env, value, RecordFields<Group>::name, set, removed);
}

// One field: undefined leaves it, null removes it, a value sets it.
template <class Value>
NapiStatus read_change(napi_env env, napi_value object, const char* record, const char* key, Value& set, Value& removed) {
  const std::string suffix = std::string(" on ") + record + "." + key;
  auto property = read_property(env, object, key);
  if (!property.ok()) return fail(std::move(property).error().on(suffix));
  // Undefined touches neither record: a field found in neither set nor removed is one to leave as
  // it is.
  if (!property->has_value()) return {};
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, **property, &type), "Failed to get the type of a value"));
  if (type == napi_null) {
    mark_removed(removed);
    return {};
  }
  using Inner = PropertyValue<Value>;
  // A nested group is changed field by field: {a: 1, b: null} puts a into given and marks b in
  // gone. ApiImage is a described record as well but takes the other branch, so an image is
  // converted and set as a whole.
  if constexpr (DescribedRecord<Inner> && !std::is_same_v<Inner, ApiImage>) {
    Inner given{}, gone{};
    SONITAG_TRY(on_field(read_group(env, **property, given, gone), suffix));
    // Only a half that holds something is stored. An empty group {} therefore changes nothing, and
    // a group of nothing but nulls leaves set without a value.
    if (any_field(given)) set = std::move(given);
    if (any_field(gone)) removed = std::move(gone);
  } else {
    auto converted = from_js<Inner>()(env, **property);
    if (!converted.ok()) return fail(std::move(converted).error().on(suffix));
    set = std::move(converted).value();
  }
  return {};
}

template <class Record>
NapiStatus read_changes(napi_env env, napi_value object, const char* record, Record& set, Record& removed) {
  NapiStatus status;
  for_each_field<Record>([&](const auto& row) {
    // The walk does not stop by itself after an error; the remaining rows return here, which keeps
    // the first error from being overwritten.
    if (!status.ok()) return;
    using Row = std::remove_cvref_t<decltype(row)>;
    // Both records have the same type, so one row finds the matching field in each.
    auto& value = std::invoke(row.where, set);
    auto& gone = std::invoke(row.where, removed);
    // A merged record's fields are this record's own, named after it.
    if constexpr (Row::presence == Presence::merged) status = read_changes(env, object, record, value, gone);
    else status = read_change(env, object, record, row.key, value, gone);
  });
  return status;
}

// Names every format can hold: printable ASCII without "=", at most 255 characters.
NapiStatus check_custom_name(const std::string& name) {
  bool valid = !name.empty() && name.size() <= 255;
  // The upper bound 0x7D is also that of Vorbis comment field names, so "~" (0x7E) is refused.
  // Bytes of non-ASCII UTF-8 text fail whether char is signed (negative, below 0x20) or unsigned
  // (above 0x7D).
  for (char c : name) valid = valid && c >= 0x20 && c <= 0x7D && c != '=';
  if (valid) return {};
  return host_error(napi_invalid_arg,
                    "Invalid custom field name `" + name + "`: 1 to 255 characters of printable ASCII but \"=\"");
}

// A custom field's values: a text, a list of texts, or null to remove it.
NapiResult<CustomChange> custom_change(napi_env env, napi_value object, const std::string& name) {
  // The change starts out as a removal: values stays nullopt until a text or a list fills it.
  CustomChange change{name, std::nullopt};
  napi_value value = nullptr;
  napi_status status = napi_get_named_property(env, object, name.c_str(), &value);
  if (status != napi_ok) return host_error(status, "Failed to get property with field `" + name + "`");
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, value, &type), "Failed to get the type of a value"));
  if (type == napi_null || type == napi_undefined) return change;
  if (type == napi_string) {
    SONITAG_ASSIGN(std::string text, string_from_js(env, value));
    // A single text is stored as a list of one, so users of the change handle one form only.
    change.values = std::vector<std::string>{std::move(text)};
    return change;
  }
  SONITAG_ASSIGN(change.values, string_list_from_js(env, value));
  return change;
}

NapiResult<std::vector<CustomChange>> custom_from_js(napi_env env, napi_value object) {
  SONITAG_TRY(check_plain_object(env, object));
  SONITAG_ASSIGN(std::vector<std::string> names, property_names(env, object));
  std::vector<CustomChange> changes;
  for (const std::string& name : names) {
    // The name is checked before its value is read, and the error quotes the name itself, so " on
    // <name>" is appended only to errors from reading the value.
    SONITAG_TRY(check_custom_name(name));
    auto change = custom_change(env, object, name);
    if (!change.ok()) return fail(std::move(change).error().on(" on " + name));
    changes.push_back(std::move(change).value());
  }
  return changes;
}

// A property of an object that is undefined (or missing), null, or else a value.
NapiResult<std::optional<napi_value>> nullable_property(napi_env env, napi_value object, const char* key, bool& is_null) {
  SONITAG_ASSIGN(std::optional<napi_value> value, read_property(env, object, key));
  // Null and undefined both return no value, and is_null alone tells them apart. It is reset
  // before the early return so that a caller can reuse one flag for several properties.
  is_null = false;
  if (!value) return value;
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, *value, &type), "Failed to get the type of a value"));
  is_null = type == napi_null;
  return is_null ? std::optional<napi_value>() : value;
}

// The two properties the changes have beside the common fields.
NapiStatus read_extras(napi_env env, napi_value object, MetadataChanges& changes) {
  bool is_null = false;
  const std::string on_pictures = std::string(" on ") + kChanges + ".pictures";
  auto pictures = nullable_property(env, object, "pictures", is_null);
  if (!pictures.ok()) return fail(std::move(pictures).error().on(on_pictures));
  // Null gives an empty list that is present, the same as []; undefined leaves changes.pictures
  // without a value.
  if (is_null) changes.pictures.emplace();
  if (*pictures) {
    auto list = list_from_js(env, **pictures, record_from_js<ApiPicture>);
    if (!list.ok()) return fail(std::move(list).error().on(on_pictures));
    changes.pictures = std::move(list).value();
  }
  const std::string on_custom = std::string(" on ") + kChanges + ".custom";
  auto custom = nullable_property(env, object, "custom", is_null);
  if (!custom.ok()) return fail(std::move(custom).error().on(on_custom));
  if (*custom) {
    auto given = custom_from_js(env, **custom);
    if (!given.ok()) return fail(std::move(given).error().on(on_custom));
    changes.custom = std::move(given).value();
  }
  return {};
}

// One option: its name, and its values as the caller names them.
struct OptionChoice {
  std::string_view name;
  // The enumerator as a plain number, so that one type of choice serves options of different
  // enums; the lambda that matches the text casts it back to the type of its target.
  uint32_t number;
};

}  // namespace

NapiResult<MetadataChanges> changes_from_js(napi_env env, napi_value value) {
  const std::string suffix = std::string(" on ") + kChanges;
  SONITAG_TRY(on_field(check_plain_object(env, value), suffix));
  // The table's names, made once, plus the two properties that read_extras looks up by hand. A
  // property added there must be added here too, or it is refused as unknown.
  static const std::vector<std::string_view> kNames = [] {
    std::vector<std::string_view> names = field_names<CommonFields>();
    names.push_back("pictures");
    names.push_back("custom");
    return names;
  }();
  SONITAG_TRY(on_field(check_names(env, value, kNames), suffix));
  MetadataChanges changes;
  SONITAG_TRY(read_changes(env, value, kChanges, changes.set, changes.removed));
  SONITAG_TRY(read_extras(env, value, changes));
  return changes;
}

NapiResult<WriteOptions> write_options_from_js(napi_env env, napi_value value) {
  WriteOptions options;
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, value, &type), "Failed to get the type of a value"));
  // This has to come before the plain object check, which would refuse undefined. Null is not let
  // through and fails that check.
  if (type == napi_undefined) return options;
  const std::string suffix = std::string(" on ") + kOptions;
  SONITAG_TRY(on_field(check_plain_object(env, value), suffix));
  // These must match the keys read below: a key missing here is refused before it can be read.
  static constexpr std::array<std::string_view, 3> kNames = {"id3v2Version", "otherTags", "padding"};
  SONITAG_TRY(on_field(check_names(env, value, kNames), suffix));

  SONITAG_ASSIGN(std::optional<uint32_t> version, read_field(env, value, kOptions, "id3v2Version", uint32_from_js));
  if (version) {
    // The range is checked on the full 32 bits before narrowing, because a cast to uint8_t would
    // turn 259 (256 + 3) into an accepted 3.
    if (*version != 3 && *version != 4) {
      return host_error(napi_invalid_arg, "id3v2Version is 3 or 4, not " + std::to_string(*version) + suffix + ".id3v2Version");
    }
    options.id3v2_version = static_cast<uint8_t>(*version);
  }
  // Each named value of an option, and what it stands for.
  auto choice = [&](const char* key, std::initializer_list<OptionChoice> choices, auto& out) -> NapiStatus {
    SONITAG_ASSIGN(std::optional<std::string> text, read_field(env, value, kOptions, key, string_from_js));
    // An option not given leaves out untouched, so the default in options stands.
    if (!text) return {};
    std::string allowed;
    for (const OptionChoice& c : choices) {
      if (c.name == *text) {
        out = static_cast<std::remove_reference_t<decltype(out)>>(c.number);
        return {};
      }
      // The list of allowed texts grows as choices fail to match, so it is complete exactly when
      // it is needed, after the last one.
      allowed += std::string(allowed.empty() ? "" : ", ") + "\"" + std::string(c.name) + "\"";
    }
    // For a padding of "none" this reads: padding is one of "reuse", "exact", not "none" on
    // WriteOptions.padding.
    return host_error(napi_invalid_arg, std::string(key) + " is one of " + allowed + ", not \"" + *text + "\"" + suffix + "." + key);
  };
  SONITAG_TRY(choice("otherTags",
                     {{"update", static_cast<uint32_t>(OtherTags::update)}, {"keep", static_cast<uint32_t>(OtherTags::keep)},
                      {"remove", static_cast<uint32_t>(OtherTags::remove)}},
                     options.other_tags));
  SONITAG_TRY(choice("padding", {{"reuse", static_cast<uint32_t>(Padding::reuse)}, {"exact", static_cast<uint32_t>(Padding::exact)}},
                     options.padding));
  return options;
}

}  // namespace sonitag::lib
