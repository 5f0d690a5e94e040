/*
 * Flattens a record into one JSON array. ValueWriter walks the record's rows and picks a form for
 * each value, JsonValues adds the punctuation and escapes, and what goes into beside leaves only
 * its index in the text. Nothing in the text names a field, so a value's position is its only
 * meaning: a row that wrote nothing would shift all that follow. The result points into the
 * record, which must stay alive and in place while beside is used.
 */
#include "lib/record_text.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>

#include "util/field_table.h"

namespace sonitag::lib {

namespace {

// One JSON array of values: texts, whole numbers, booleans, lists of texts and null.
class JsonValues {
 public:
  explicit JsonValues(std::string& out) : out_(out) {}

  // One flag is enough for nested arrays, because end() sets it: a closed array is itself a value
  // that the next one must be separated from. Begin, text a, begin, end, number 1, end gives
  // ["a",[],1].
  void begin() {
    separate();
    out_ += '[';
    comma_ = false;
  }
  void end() {
    out_ += ']';
    comma_ = true;
  }
  void text(std::string_view value) {
    separate();
    out_ += '"';
    size_t run = 0;
    for (size_t i = 0; i < value.size(); ++i) {
      // Unsigned, since a plain char may be negative for bytes from 0x80 up, which would then
      // count as control characters. As it is, UTF-8 sequences pass through unchanged.
      unsigned char c = static_cast<unsigned char>(value[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      // Copies the stretch of plain bytes before the one to escape. For a"b the quote is at 1: "a"
      // is copied, the quote escaped, run becomes 2, and the append after the loop adds "b".
      out_.append(value.substr(run, i - run));
      escape(c);
      run = i + 1;
    }
    out_.append(value.substr(run));
    out_ += '"';
    comma_ = true;
  }
  void number(uint64_t value) {
    separate();
    // The largest uint64_t has 20 digits, so the conversion always fits and its error code needs
    // no look.
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof(digits), value);
    out_.append(digits, written.ptr);
    comma_ = true;
  }
  void boolean(bool value) { word(value ? "true" : "false"); }
  void null() { word("null"); }

 private:
  void separate() {
    if (comma_) out_ += ',';
  }
  void word(std::string_view text) {
    separate();
    out_ += text;
    comma_ = true;
  }
  void escape(unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '\\';
    if (c == '"' || c == '\\') {
      out_ += static_cast<char>(c);
      return;
    }
    out_ += "u00";
    out_ += kHex[c >> 4];
    out_ += kHex[c & 0xF];
  }

  std::string& out_;
  bool comma_ = false;
};

// Writes a record's values row by row, as the maker's source reads them back.
class ValueWriter {
 public:
  ValueWriter(RecordText& result, PictureBytes* shared_image)
      : json_(result.json), beside_(result.beside), shared_image_(shared_image) {}

  template <class Record>
  void root(Record& record) {
    json_.begin();
    fields(record);
    json_.end();
  }

 private:
  template <class Record>
  void fields(Record& record) {
    for_each_field<Record>([&](const auto& row) {
      constexpr Presence presence = std::remove_cvref_t<decltype(row)>::presence;
      auto&& value = std::invoke(row.where, record);
      using Value = std::remove_cvref_t<decltype(value)>;
      if constexpr (presence == Presence::merged) {
        // Written inline with no marker, as if its rows were the outer record's own.
        fields(value);
      } else if constexpr (presence == Presence::optional) {
        if (value) present(*value);
        else json_.null();
      } else if constexpr (presence == Presence::unless_empty) {
        // Empty means equal to a default-made value, so an empty text or list in such a row is
        // written as null, not as "" or a length of 0.
        if (value == Value{}) json_.null();
        else present(value);
      } else {
        this->value(value);
      }
    });
  }

  // A value that might have been absent; a record is marked as there.
  template <class T>
  void present(T& value) {
    // Without the 1, a present record whose first value is null would look like an absent one. A
    // record of "a" and an absent value gives 1,"a",null; an absent record gives a single null.
    if constexpr (shape_of<std::remove_cv_t<T>>() == Shape::record) json_.number(1);
    this->value(value);
  }

  template <class T>
  void value(T& value) {
    // A double of 2.5 that is the first value put beside is written as 0, its index, not as 2.5.
    if constexpr (goes_beside<std::remove_cv_t<T>>) json_.number(beside_index(value));
    else write(value);
  }

  void write(const std::string& text) { json_.text(text); }
  void write(uint32_t number) { json_.number(number); }
  void write(uint8_t number) { json_.number(number); }
  void write(bool flag) { json_.boolean(flag); }
  void write(const std::vector<std::string>& texts) {
    json_.begin();
    for (const std::string& text : texts) json_.text(text);
    json_.end();
  }
  template <DescribedRecord Record>
  void write(Record& record) {
    fields(record);
  }
  template <DescribedRecord Record>
  void write(std::vector<Record>& records) {
    // Two records of one text each give 2,"a","b": the records are not nested, whereas a list of
    // texts is an array of its own.
    json_.number(records.size());
    for (Record& record : records) fields(record);
  }

  size_t beside_index(double number) { return add(number); }
  size_t beside_index(Bytes& bytes) { return add(&bytes); }
  // Told by address, not by content: equal bytes held elsewhere get their own entry.
  size_t beside_index(PictureBytes& picture) { return &picture == shared_image_ ? shared() : add(&picture); }
  size_t beside_index(const PictureOrImage& picture) {
    return picture.is_image && shared_image_ != nullptr ? shared() : add(&picture.data);
  }

  size_t add(Beside value) {
    beside_.push_back(value);
    return beside_.size() - 1;
  }
  // The one index of the image that stored pictures share, taken when it is first named.
  size_t shared() {
    // Later mentions repeat the first index, so beside holds the image once however many pictures
    // name it.
    if (!shared_index_) shared_index_ = add(shared_image_);
    return *shared_index_;
  }

  JsonValues json_;
  std::vector<Beside>& beside_;
  PictureBytes* shared_image_;
  std::optional<size_t> shared_index_;
};

template <class Record>
RecordText text_of(Record& record, size_t expected_size) {
  RecordText result;
  // Only a starting capacity; longer text still grows the string.
  result.json.reserve(expected_size);
  ValueWriter(result, shared_image_of(record)).root(record);
  return result;
}

}  // namespace

RecordText record_text(ApiAudioTags& tags) { return text_of(tags, 512); }

RecordText record_text(MetadataRecord& record) { return text_of(record, 2048); }

}  // namespace sonitag::lib
