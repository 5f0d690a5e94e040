// index.d.ts against the field table: every interface of a record the table describes has the
// table's properties, in its order, with its optionality and shapes, and extends the record it
// merges. The declarations are read by the TypeScript parser (test/types/declared_fields.mjs).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "util/field_table.h"

namespace sonitag {
namespace {

const std::string kSourceDir = SONITAG_FIXTURES "/../..";

using Declared = std::map<std::string, std::vector<std::string>>;

// The TypeScript type of a shape that is not a record.
std::string type_of(Shape shape) {
  switch (shape) {
    case Shape::text: return "string";
    case Shape::texts: return "string[]";
    case Shape::number: return "number";
    case Shape::boolean: return "boolean";
    case Shape::buffer: return "Buffer";
    case Shape::record:
    case Shape::records: break;
  }
  return "?";
}

// The lines of a record: "Name extends Base" for a merged record, "Name.key? type" for the others.
class TableLines {
 public:
  template <class Record>
  void record() {
    const std::string name = RecordFields<Record>::name;
    if (lines.count(name)) return;
    std::vector<std::string>& out = lines[name];
    for_each_field<Record>([&](const auto& row) {
      using Row = std::remove_cvref_t<decltype(row)>;
      using Value = PropertyValue<FieldValue<Record, decltype(row.where)>>;
      if constexpr (Row::presence == Presence::merged) {
        record<Value>();
        out.push_back(name + " extends " + RecordFields<Value>::name);
      } else {
        const bool declared_required = Row::presence == Presence::always || Row::presence == Presence::required;
        out.push_back(name + "." + row.key + (declared_required ? "" : "?") + " " + type<Value>());
      }
    });
  }

  Declared lines;

 private:
  template <class T>
  std::string type() {
    constexpr Shape shape = shape_of<T>();
    if constexpr (shape == Shape::record) {
      record<T>();
      return RecordFields<T>::name;
    } else if constexpr (shape == Shape::records) {
      record<typename ElementOf<T>::type>();
      return std::string(RecordFields<typename ElementOf<T>::type>::name) + "[]";
    } else {
      return type_of(shape);
    }
  }
};

// What the declaration file says, by interface.
Declared declared(const std::string& file) {
  const std::string command = "node '" + kSourceDir + "/test/types/declared_fields.mjs' '" + file + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  Declared result;
  if (!pipe) return result;
  char buffer[512];
  std::string line;
  while (fgets(buffer, sizeof(buffer), pipe.get()) != nullptr) {
    line += buffer;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    result[line.substr(0, line.find_first_of(". "))].push_back(line);
    line.clear();
  }
  return result;
}

// The lines of writeMetadata's changes: each field of the common record, merged ones included, may
// be null too; a group or a position is its record of changes.
class ChangeLines {
 public:
  template <class Record>
  void record(const std::string& name) {
    if (lines.count(name)) return;
    std::vector<std::string>& out = lines[name];
    add_fields<Record>(name, out);
  }

  Declared lines;

 private:
  template <class Record>
  void add_fields(const std::string& name, std::vector<std::string>& out) {
    for_each_field<Record>([&](const auto& row) {
      using Row = std::remove_cvref_t<decltype(row)>;
      using Value = PropertyValue<FieldValue<Record, decltype(row.where)>>;
      if constexpr (Row::presence == Presence::merged) {
        add_fields<Value>(name, out);
      } else {
        out.push_back(name + "." + row.key + "? " + type<Value>() + " | null");
      }
    });
  }

  template <class T>
  std::string type() {
    constexpr Shape shape = shape_of<T>();
    if constexpr (shape == Shape::record) {
      if constexpr (std::is_same_v<T, ApiImage>) {
        return RecordFields<T>::name;
      } else {
        const std::string name = std::string(RecordFields<T>::name) + "Changes";
        record<T>(name);
        return name;
      }
    } else {
      return type_of(shape);
    }
  }
};

TEST(FieldTable, IndexDeclarationsDescribeEveryRecordAsTheTableDoes) {
  TableLines table;
  table.record<ApiAudioTags>();
  table.record<MetadataRecord>();
  table.record<Recovered>();
  table.record<ApiPicture>();
  table.record<ApiMetadataOptions>();
  Declared types = declared(kSourceDir + "/index.d.ts");
  ASSERT_FALSE(types.empty()) << "node could not read index.d.ts";
  for (const auto& [name, lines] : table.lines) {
    ASSERT_TRUE(types.count(name)) << "index.d.ts declares no interface " << name;
    EXPECT_EQ(types.at(name), lines) << name;
  }
  ChangeLines changes;
  changes.record<CommonFields>(kChangesName);
  // Beside the fields: the pictures and the free-form fields.
  changes.lines[kChangesName].push_back(std::string(kChangesName) + ".pictures? ApiPicture[] | null");
  changes.lines[kChangesName].push_back(std::string(kChangesName) + ".custom? Record");
  for (const auto& [name, lines] : changes.lines) {
    ASSERT_TRUE(types.count(name)) << "index.d.ts declares no interface " << name;
    EXPECT_EQ(types.at(name), lines) << name;
  }
}

}  // namespace
}  // namespace sonitag
