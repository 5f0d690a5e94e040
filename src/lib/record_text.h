// A read record's values as the JSON text of one array, in the order of the rows of
// util/field_table.h, from which one call of the record's maker (lib/record_maker.cpp) builds
// the whole object: one string crosses the boundary instead of a value, a key and a property for
// each field.
#pragma once

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/bytes.h"
#include "util/api_record.h"
#include "util/field_table.h"
#include "util/metadata_record.h"

namespace sonitag::lib {

// What JSON does not carry goes beside the text, and the text holds its index there: bytes still
// in the record (one Buffer each), and numbers that need not be integers, which go over as
// themselves.
using Beside = std::variant<Bytes*, PictureBytes*, double>;

template <class T>
constexpr bool goes_beside = std::is_same_v<T, double> || std::is_same_v<T, Bytes> || std::is_same_v<T, PictureBytes> ||
                             std::is_same_v<T, PictureOrImage>;

struct RecordText {
  // Each row's value in row order, walking into records where they come: an absent value is null;
  // a record that is there, 1 and then its values; a list of records, its length and then each.
  std::string json;
  std::vector<Beside> beside;
};

// Leave the record as it was; `beside` points into it.
RecordText record_text(ApiAudioTags& tags);
RecordText record_text(MetadataRecord& record);

}  // namespace sonitag::lib
