/*
 * Writes a metadata record as one JSON array and supplies the script that turns the array back
 * into an object. MetadataWriter walks the record and emits its values through JsonValues, while
 * byte data stays in the record and is named in the text by its index in a list of sources. The
 * script reads the array with a single cursor and no keys, so both sides must agree slot by slot:
 * one value too many or too few shifts the later ones. The field tables drive both sides for the
 * fields they list; the rest is matched by hand.
 */
#include "lib/metadata_text.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "lib/metadata_fields.h"

namespace sonitag::lib {

namespace {

// One JSON array of values: texts, numbers, booleans, lists of texts, and null for an absent one.
class JsonValues {
 public:
  explicit JsonValues(std::string& out) : out_(out) {}

  // comma_ tells whether the next value needs a comma before it. One flag serves all depths,
  // because a closed array is itself a value of the array around it: begin, number(3), end, null
  // gives [3],null.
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
    // Start of the stretch not yet copied. For a"b the quote at index 1 appends a and its escape
    // and sets run to 2; the last append adds b.
    size_t run = 0;
    for (size_t i = 0; i < value.size(); ++i) {
      // Unsigned, because where char is signed the bytes of a multi-byte UTF-8 character would be
      // negative and count as below 0x20.
      unsigned char c = static_cast<unsigned char>(value[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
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
    // The largest uint64_t has 20 digits, so to_chars has room enough; it writes no terminator,
    // hence the end taken from written.ptr.
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof(digits), value);
    out_.append(digits, written.ptr);
    comma_ = true;
  }
  void boolean(bool value) { word(value ? "true" : "false"); }
  void null() { word("null"); }

  void value(const std::optional<std::string>& value) { value ? text(*value) : null(); }
  void value(const std::optional<uint32_t>& value) { value ? number(*value) : null(); }
  void value(const std::optional<bool>& value) { value ? boolean(*value) : null(); }
  // A list takes one slot. An empty one is written as [] and stays a present field; an absent one
  // is null.
  void value(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return null();
    begin();
    for (const std::string& entry : *texts) text(entry);
    end();
  }
  template <class... Fields>
  void values(const Fields&... fields) {
    (value(fields), ...);
  }
  // Preferred to the pack above as the more specialised template. Absent fields become null, so a
  // table takes N slots whatever the record holds.
  template <class Record, size_t N>
  void values(const Record& record, const TextField<Record> (&table)[N]) {
    for (const TextField<Record>& entry : table) value(record.*entry.member);
  }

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

// Writes the values in the order the maker's source below takes them.
class MetadataWriter {
 public:
  explicit MetadataWriter(MetadataText& result) : json_(result.json), buffers_(result.buffers) {}

  void record(MetadataRecord& record) {
    // The image takes index 0, so that the stored picture it came from can name it before it is written.
    std::optional<size_t> image;
    if (record.common.tags.image) image = add(MetadataText::Source{nullptr, &record.common.tags.image->data});
    json_.begin();
    json_.text(record.container);
    // The codec is the headers' word; an empty one means they did not say.
    if (record.audio.codec.empty()) json_.null();
    else json_.text(record.audio.codec);
    const AudioProperties& audio = record.audio;
    json_.values(audio.bitrate, audio.sample_rate, audio.channels, audio.bits_per_sample);
    json_.boolean(audio.lossless);
    json_.boolean(audio.duration_exact);
    // Tags, items and pictures are not nested arrays: the count goes first and the values follow
    // in the same array, so the script knows when to stop.
    json_.number(record.tags.size());
    for (StoredTag& tag : record.tags) stored_tag(tag, image);
    common(record.common, image);
    json_.end();
  }

 private:
  size_t add(MetadataText::Source source) {
    buffers_.push_back(source);
    return buffers_.size() - 1;
  }

  void stored_tag(StoredTag& tag, std::optional<size_t> image) {
    json_.text(tag.format);
    json_.boolean(tag.primary);
    json_.number(tag.items.size());
    for (StoredItem& item : tag.items) {
      json_.text(item.key);
      json_.value(item.text);
      if (item.bytes) json_.number(add(MetadataText::Source{&*item.bytes, nullptr}));
      else json_.null();
      json_.values(item.language, item.description);
    }
    json_.number(tag.pictures.size());
    for (StoredPicture& picture : tag.pictures) {
      json_.number(picture.kind);
      json_.text(picture.mime_type);
      json_.text(picture.description);
      json_.values(picture.width, picture.height);
      // add runs only when nothing is shared, so shared bytes are listed once. With the image at 0
      // and no item bytes, a picture that is the image writes 0 and the next, separate one writes
      // 1.
      json_.number(picture.data_is_image && image ? *image : add(MetadataText::Source{nullptr, &picture.data}));
    }
  }

  void position(const std::optional<ApiPosition>& position) {
    if (!position) return json_.null();
    json_.begin();
    json_.values(position->no, position->of);
    json_.end();
  }

  void common(const CommonFields& common, std::optional<size_t> image) {
    const ApiAudioTags& tags = common.tags;
    json_.values(tags.title, tags.artists, tags.album, tags.year, tags.genre);
    position(tags.track);
    json_.values(tags.album_artists, tags.comment);
    position(tags.disc);
    // record() sets image exactly when tags.image holds a value, so the dereference below is
    // valid. An image takes three slots, an absent one a single null, and the script reads the
    // other two only after an index.
    if (image) {
      json_.number(*image);
      json_.values(tags.image->mime_type, tags.image->description);
    } else {
      json_.null();
    }
    json_.values(common.composers, common.lyricists);
    json_.values(common, kCreditFields);
    json_.values(common.bpm, common.compilation);
    json_.values(common, kCommonTextFields);
    // The two groups are left out when none of their fields is present, like any absent field.
    if (common.replay_gain == ReplayGain{}) {
      json_.null();
    } else {
      json_.begin();
      json_.values(common.replay_gain, kReplayGainFields);
      json_.end();
    }
    if (common.musicbrainz == MusicBrainzIds{}) {
      json_.null();
    } else {
      json_.begin();
      json_.values(common.musicbrainz, kMusicBrainzFields);
      json_.values(common.musicbrainz.artist, common.musicbrainz.album_artist);
      json_.end();
    }
  }

  JsonValues json_;
  std::vector<MetadataText::Source>& buffers_;
};

// `<object>.<key> = x` for each field of the table that is not null, taking them from `<from>`:
// the next values of `v` where `from` is empty, else the elements of that group's array.
template <class Record, size_t N>
void assign_fields(std::string& source, const char* object, const TextField<Record> (&table)[N], const char* from) {
  // Used only with a named array. With `from` as gain the first row reads gain[0] into
  // replayGain.trackGain; with an empty `from` the rows advance the script's shared i.
  size_t index = 0;
  for (const TextField<Record>& entry : table) {
    std::string value = *from != '\0' ? std::string(from) + "[" + std::to_string(index++) + "]" : "v[i++]";
    source += "    x = " + value + "; if (x !== null) " + object + "." + entry.key + " = x;\n";
  }
}

}  // namespace

MetadataText metadata_text(MetadataRecord& record) {
  MetadataText result;
  result.json.reserve(2048);
  // The writer refers to the string and list in result, so it lives for this statement only. The
  // source pointers lead into record, not result, and so survive the return.
  MetadataWriter(result).record(record);
  return result;
}

// Gives an expression that evaluates to the maker function; JSON.parse is taken once, when it is
// run. The reads of v[i++] follow the writes of MetadataWriter in order. Values that may be null
// pass through x, so that an absent field gets no property instead of a null one.
std::string metadata_maker_source() {
  std::string source = R"((function () {
  'use strict';
  const parse = JSON.parse;
  function position(p) {
    const o = {};
    if (p[0] !== null) o.no = p[0];
    if (p[1] !== null) o.of = p[1];
    return o;
  }
  return function (text, durationMs, ...buffers) {
    const v = parse(text);
    let i = 0;
    let x;
    const record = { container: v[i++] };
    x = v[i++]; if (x !== null) record.codec = x;
    const audio = {};
    if (durationMs !== undefined) audio.durationMs = durationMs;
    x = v[i++]; if (x !== null) audio.bitrate = x;
    x = v[i++]; if (x !== null) audio.sampleRate = x;
    x = v[i++]; if (x !== null) audio.channels = x;
    x = v[i++]; if (x !== null) audio.bitsPerSample = x;
    audio.lossless = v[i++];
    audio.durationExact = v[i++];
    record.audio = audio;
    const tags = [];
    for (let n = v[i++]; n > 0; n--) {
      const tag = { format: v[i++], primary: v[i++] };
      const items = [];
      for (let m = v[i++]; m > 0; m--) {
        const item = { key: v[i++] };
        x = v[i++]; if (x !== null) item.text = x;
        x = v[i++]; if (x !== null) item.data = buffers[x];
        x = v[i++]; if (x !== null) item.language = x;
        x = v[i++]; if (x !== null) item.description = x;
        items.push(item);
      }
      tag.items = items;
      const pictures = [];
      for (let m = v[i++]; m > 0; m--) {
        const picture = { kind: v[i++], mimeType: v[i++], description: v[i++] };
        x = v[i++]; if (x !== null) picture.width = x;
        x = v[i++]; if (x !== null) picture.height = x;
        picture.data = buffers[v[i++]];
        pictures.push(picture);
      }
      tag.pictures = pictures;
      tags.push(tag);
    }
    record.tags = tags;
    const common = {};
    x = v[i++]; if (x !== null) common.title = x;
    x = v[i++]; if (x !== null) common.artists = x;
    x = v[i++]; if (x !== null) common.album = x;
    x = v[i++]; if (x !== null) common.year = x;
    x = v[i++]; if (x !== null) common.genre = x;
    x = v[i++]; if (x !== null) common.track = position(x);
    x = v[i++]; if (x !== null) common.albumArtists = x;
    x = v[i++]; if (x !== null) common.comment = x;
    x = v[i++]; if (x !== null) common.disc = position(x);
    x = v[i++];
    if (x !== null) {
      const image = { data: buffers[x] };
      x = v[i++]; if (x !== null) image.mimeType = x;
      x = v[i++]; if (x !== null) image.description = x;
      common.image = image;
    }
    x = v[i++]; if (x !== null) common.composers = x;
    x = v[i++]; if (x !== null) common.lyricists = x;
)";
  assign_fields(source, "common", kCreditFields, "");
  source += "    x = v[i++]; if (x !== null) common.bpm = x;\n";
  source += "    x = v[i++]; if (x !== null) common.compilation = x;\n";
  assign_fields(source, "common", kCommonTextFields, "");
  // A group is one slot of v, null or an array, so i moves by one and the rows index the array
  // itself.
  source += "    const gain = v[i++];\n    if (gain !== null) {\n    const replayGain = {};\n";
  assign_fields(source, "replayGain", kReplayGainFields, "gain");
  source += "    common.replayGain = replayGain;\n    }\n";
  source += "    const ids = v[i++];\n    if (ids !== null) {\n    const musicBrainz = {};\n";
  assign_fields(source, "musicBrainz", kMusicBrainzFields, "ids");
  // The four rows of kMusicBrainzFields are elements 0 to 3, so the lists sit at 4 and 5; a row
  // added to the table shifts both numbers.
  source += "    x = ids[4]; if (x !== null) musicBrainz.artistIds = x;\n";
  source += "    x = ids[5]; if (x !== null) musicBrainz.albumArtistIds = x;\n";
  source += "    common.musicBrainz = musicBrainz;\n    }\n";
  source += "    record.common = common;\n    return record;\n  };\n})()";
  return source;
}

}  // namespace sonitag::lib
