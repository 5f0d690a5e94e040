#include "lib/metadata_text.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "lib/metadata_fields.h"

namespace sonitag::lib {

namespace {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void key(std::string_view name) {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    comma_ = false;
  }
  void begin(char bracket) {
    separate();
    out_ += bracket;
    comma_ = false;
  }
  void end(char bracket) {
    out_ += bracket;
    comma_ = true;
  }
  void text(std::string_view value) {
    separate();
    out_ += '"';
    size_t run = 0;
    for (size_t i = 0; i < value.size(); ++i) {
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
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof(digits), value);
    out_.append(digits, written.ptr);
    comma_ = true;
  }
  void boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    comma_ = true;
  }

  // The fields that are always there.
  void text_field(std::string_view name, std::string_view value) {
    key(name);
    text(value);
  }
  void flag_field(std::string_view name, bool value) {
    key(name);
    boolean(value);
  }

  void field(std::string_view name, const std::optional<std::string>& value) {
    if (!value) return;
    key(name);
    text(*value);
  }
  void field(std::string_view name, const std::optional<uint32_t>& value) {
    if (!value) return;
    key(name);
    number(*value);
  }
  void field(std::string_view name, const std::optional<bool>& value) {
    if (!value) return;
    key(name);
    boolean(*value);
  }
  void field(std::string_view name, const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return;
    key(name);
    begin('[');
    for (const std::string& value : *texts) text(value);
    end(']');
  }
  template <class Record, size_t N>
  void fields(const Record& record, const TextField<Record> (&table)[N]) {
    for (const TextField<Record>& entry : table) field(entry.key, record.*entry.member);
  }

 private:
  void separate() {
    if (comma_) out_ += ',';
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

class MetadataWriter {
 public:
  MetadataWriter(MetadataText& result) : json_(result.json), buffers_(result.buffers) {}

  void record(MetadataRecord& record) {
    // The image takes index 0, so that the stored picture it came from can name it before it is written.
    std::optional<size_t> image;
    if (record.common.tags.image) image = add(MetadataText::Source{nullptr, &record.common.tags.image->data});
    json_.begin('{');
    json_.text_field("container", record.container);
    // The codec is the headers' word; an empty one means they did not say.
    if (!record.audio.codec.empty()) {
      json_.text_field("codec", record.audio.codec);
    }
    json_.key("audio");
    audio(record.audio);
    json_.key("tags");
    json_.begin('[');
    for (StoredTag& tag : record.tags) stored_tag(tag, image);
    json_.end(']');
    json_.key("common");
    common(record.common, image);
    json_.end('}');
  }

 private:
  size_t add(MetadataText::Source source) {
    buffers_.push_back(source);
    return buffers_.size() - 1;
  }
  void data(size_t index) {
    json_.key("data");
    json_.number(index);
  }

  void audio(const AudioProperties& audio) {
    json_.begin('{');
    if (audio.duration_ms) {
      json_.key("durationMs");
      json_.number(0);
    }
    json_.field("bitrate", audio.bitrate);
    json_.field("sampleRate", audio.sample_rate);
    json_.field("channels", audio.channels);
    json_.field("bitsPerSample", audio.bits_per_sample);
    json_.flag_field("lossless", audio.lossless);
    json_.flag_field("durationExact", audio.duration_exact);
    json_.end('}');
  }

  void stored_tag(StoredTag& tag, std::optional<size_t> image) {
    json_.begin('{');
    json_.text_field("format", tag.format);
    json_.flag_field("primary", tag.primary);
    json_.key("items");
    json_.begin('[');
    for (StoredItem& item : tag.items) {
      json_.begin('{');
      json_.text_field("key", item.key);
      json_.field("text", item.text);
      if (item.bytes) data(add(MetadataText::Source{&*item.bytes, nullptr}));
      json_.field("language", item.language);
      json_.field("description", item.description);
      json_.end('}');
    }
    json_.end(']');
    json_.key("pictures");
    json_.begin('[');
    for (StoredPicture& picture : tag.pictures) {
      json_.begin('{');
      json_.key("kind");
      json_.number(picture.kind);
      json_.text_field("mimeType", picture.mime_type);
      json_.text_field("description", picture.description);
      json_.field("width", picture.width);
      json_.field("height", picture.height);
      data(picture.data_is_image && image ? *image : add(MetadataText::Source{nullptr, &picture.data}));
      json_.end('}');
    }
    json_.end(']');
    json_.end('}');
  }

  void position(std::string_view name, const std::optional<ApiPosition>& position) {
    if (!position) return;
    json_.key(name);
    json_.begin('{');
    json_.field("no", position->no);
    json_.field("of", position->of);
    json_.end('}');
  }

  void common(const CommonFields& common, std::optional<size_t> image) {
    const ApiAudioTags& tags = common.tags;
    json_.begin('{');
    json_.field("title", tags.title);
    json_.field("artists", tags.artists);
    json_.field("album", tags.album);
    json_.field("year", tags.year);
    json_.field("genre", tags.genre);
    position("track", tags.track);
    json_.field("albumArtists", tags.album_artists);
    json_.field("comment", tags.comment);
    position("disc", tags.disc);
    if (image) {
      json_.key("image");
      json_.begin('{');
      data(*image);
      json_.field("mimeType", tags.image->mime_type);
      json_.field("description", tags.image->description);
      json_.end('}');
    }
    json_.field("composers", common.composers);
    json_.field("lyricists", common.lyricists);
    json_.fields(common, kCreditFields);
    json_.field("bpm", common.bpm);
    json_.field("compilation", common.compilation);
    json_.fields(common, kCommonTextFields);
    // The two groups are left out when none of their fields is present, like any absent field.
    if (common.replay_gain != ReplayGain{}) {
      json_.key("replayGain");
      json_.begin('{');
      json_.fields(common.replay_gain, kReplayGainFields);
      json_.end('}');
    }
    if (common.musicbrainz != MusicBrainzIds{}) {
      json_.key("musicBrainz");
      json_.begin('{');
      json_.fields(common.musicbrainz, kMusicBrainzFields);
      json_.field("artistIds", common.musicbrainz.artist);
      json_.field("albumArtistIds", common.musicbrainz.album_artist);
      json_.end('}');
    }
    json_.end('}');
  }

  JsonWriter json_;
  std::vector<MetadataText::Source>& buffers_;
};

}  // namespace

MetadataText metadata_text(MetadataRecord& record) {
  MetadataText result;
  result.json.reserve(4096);
  MetadataWriter(result).record(record);
  return result;
}

}  // namespace sonitag::lib
