// Items become frames in item order, pictures follow.
#include "containers/id3v2/tag_writer.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "containers/id3v2/frame_ids.h"
#include "containers/id3v2/picture_frame.h"
#include "containers/id3v2/tag_header.h"
#include "containers/id3v2/text_codec.h"
#include "containers/id3v2/text_values.h"
#include "containers/id3v2/version_23.h"
#include "containers/text_encoding.h"

namespace sonitag::id3v2 {

namespace {

// A frame on its way out. Text frames, user texts and comments collect the texts of every item
// that belongs to them; the others hold their finished body.
struct PendingFrame {
  enum class Kind { text, user_text, comment, finished };
  Kind kind = Kind::finished;
  std::string id;
  std::string language;
  std::string description;
  std::vector<std::string> texts;
  Bytes body;
};

// The texts of one frame, but the empty texts at its end: a reader cannot tell them from the
// terminators that writers put after texts, so they would not read back.
std::span<const std::string> kept_texts(const std::vector<std::string>& texts) {
  size_t count = texts.size();
  while (count > 1 && texts[count - 1].empty()) --count;
  return std::span(texts).first(count);
}

LibError invalid_frame(std::string_view id, std::string_view value) {
  return LibError::id3v2("Attempted to write an invalid frame. ID: \"" + std::string(id) + "\", Value: \"" +
                         std::string(value) + "\"");
}

bool is_language(std::string_view language) {
  if (language.size() != 3) return false;
  for (char c : language) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

bool is_url_id(std::string_view id) { return is_frame_id(id) && id.front() == 'W' && id != "WXXX"; }

// Plans the frames in one pass over the items.
class FramePlanner {
 public:
  FramePlanner(const GenericTag& tag, uint8_t major) : tag_(tag), major_(major) {}

  Result<std::vector<PendingFrame>> plan() {
    for (const TagItem& item : tag_.items()) SONITAG_TRY(add(item));
    return std::move(frames_);
  }

 private:
  // True when the tag holds a number or a total of the pair as text.
  bool has_numbers(const NumberPair& pair) {
    std::optional<bool>& known = numbered_[static_cast<size_t>(&pair - kNumberPairs)];
    if (!known) known = tag_.first_text(pair.number) || tag_.first_text(pair.total);
    return *known;
  }

  Status add(const TagItem& item) {
    if (major_ == 3 && item.key == ItemKey::recording_date) return add_v23_date(item);
    if (item.key == ItemKey::unknown) return add_unknown(item);
    // Known keys carry text; the pair keys are written together, where the first of them stands.
    const std::string* text = item.text();
    if (!text) return {};
    if (const NumberPair* pair = number_pair_of(item.key)) {
      auto [frame, added] = frame_for(PendingFrame::Kind::text, native_key_of(*pair, TagFormat::id3v2), {}, {});
      if (added) frame.texts = {*join_number_pair(tag_.first_text(pair->number), tag_.first_text(pair->total))};
      return {};
    }
    std::optional<std::string_view> native = native_key(item.key, TagFormat::id3v2);
    if (!native) return {};
    return add_text(*native, item, *text);
  }

  // The first recording date, as the year, day and time frames of version 2.3.
  Status add_v23_date(const TagItem& item) {
    const std::string* text = item.text();
    if (!text || tag_.first_text(ItemKey::recording_date) != text) return {};
    DateFrames date = date_frames(*text);
    collect(PendingFrame::Kind::text, "TYER", {}, {}, date.year);
    if (date.day_month) collect(PendingFrame::Kind::text, "TDAT", {}, {}, *date.day_month);
    if (date.hour_minute) collect(PendingFrame::Kind::text, "TIME", {}, {}, *date.hour_minute);
    return {};
  }

  // In version 2.3 the date frames come from the dates alone: a frame of one of their identifiers
  // that a version 2.4 tag held as a frame of no meaning would read as a date there.
  bool replaced_in_v23(std::string_view id) const {
    return major_ == 3 && (id == "TYER" || id == "TDAT" || id == "TIME" || id == "TORY");
  }

  Status add_unknown(const TagItem& item) {
    const std::string& id = item.native_key;
    if (replaced_in_v23(id)) return {};
    // The original date of version 2.3 is a year.
    if (major_ == 3 && id == "TDOR" && item.text()) {
      collect(PendingFrame::Kind::text, "TORY", {}, {}, date_frames(*item.text()).year);
      return {};
    }
    switch (item.value.type) {
      case ItemValue::Type::text:
        // A number text that did not split is only written when no number takes its place.
        if (const NumberPair* pair = pair_of_frame(id); pair && has_numbers(*pair)) return {};
        return add_text(id, item, item.value.text);
      case ItemValue::Type::locator: return add_url(id, item.value.text);
      case ItemValue::Type::binary:
        if (!is_frame_id(id)) return fail(invalid_frame(id, std::to_string(item.value.bytes.size()) + " bytes"));
        finished(id, major_ == 3 ? body_for_v23(id, item.value.bytes) : item.value.bytes);
        return {};
    }
    return {};
  }

  // `native` is a frame identifier, or the description of a user text frame.
  Status add_text(std::string_view native, const TagItem& item, const std::string& text) {
    if (native == "COMM") {
      if (!is_language(item.language)) {
        return fail(LibError::id3v2("Invalid frame language found: " + item.language + " (expected 3 ascii characters)"));
      }
      collect(PendingFrame::Kind::comment, native, item.language, item.description, text);
    } else if (native == "TXXX") {
      collect(PendingFrame::Kind::user_text, native, {}, item.description, text);
    } else if (!is_frame_id(native)) {
      collect(PendingFrame::Kind::user_text, "TXXX", {}, native, text);
    } else if (native.front() == 'T') {
      collect(PendingFrame::Kind::text, major_ == 3 ? v23_frame_id(native) : native, {}, {}, text);
    } else if (is_url_id(native)) {
      return add_url(native, text);
    } else {
      return fail(invalid_frame(native, text));
    }
    return {};
  }

  Status add_url(std::string_view id, const std::string& url) {
    if (!is_url_id(id)) return fail(invalid_frame(id, url));
    if (!is_latin1(url)) return fail(LibError::encode(std::nullopt, "ID3v2 URL frames must be Latin-1"));
    finished(id, utf8_to_latin1(url));
    return {};
  }

  // The frame of this kind, identifier, language and description, made where its first item
  // stands; true when it was made now.
  std::pair<PendingFrame&, bool> frame_for(PendingFrame::Kind kind, std::string_view id, std::string_view language,
                                           std::string_view description) {
    // Looked up by key, so that a tag of many items is planned in n log n.
    auto [slot, added] = collecting_.try_emplace(
        CollectKey{kind, std::string(id), std::string(language), std::string(description)}, frames_.size());
    if (added) {
      PendingFrame& frame = frames_.emplace_back();
      frame.kind = kind;
      frame.id = std::string(id);
      frame.language = std::string(language);
      frame.description = std::string(description);
    }
    return {frames_[slot->second], added};
  }

  void collect(PendingFrame::Kind kind, std::string_view id, std::string_view language, std::string_view description,
               std::string_view text) {
    frame_for(kind, id, language, description).first.texts.emplace_back(text);
  }

  // A frame holds at least one byte; an empty URL or body has no frame.
  void finished(std::string_view id, Bytes body) {
    if (body.empty()) return;
    PendingFrame& frame = frames_.emplace_back();
    frame.id = std::string(id);
    frame.body = std::move(body);
  }

  using CollectKey = std::tuple<PendingFrame::Kind, std::string, std::string, std::string>;

  const GenericTag& tag_;
  uint8_t major_;
  std::array<std::optional<bool>, std::size(kNumberPairs)> numbered_;
  std::vector<PendingFrame> frames_;
  std::map<CollectKey, size_t> collecting_;
};

// The body of a frame that collects texts, in the encoding of its version.
Bytes text_frame_body(const PendingFrame& frame, uint8_t major) {
  std::span<const std::string> texts = kept_texts(frame.texts);
  Encoding encoding = major >= 4 ? Encoding::utf8 : encoding_for(major, {frame.description});
  for (const std::string& text : texts) {
    if (encoding == Encoding::latin1) encoding = encoding_for(major, {text});
  }
  Bytes body;
  ByteWriter out(body);
  out.put_u8(static_cast<uint8_t>(encoding));
  if (frame.kind == PendingFrame::Kind::comment) out.put_text(frame.language);
  if (frame.kind != PendingFrame::Kind::text) put_encoded(out, encoding, frame.description, true);
  for (size_t i = 0; i < texts.size(); ++i) put_encoded(out, encoding, texts[i], i + 1 < texts.size());
  return body;
}

constexpr size_t kFrameHeaderSize = 10;

// A frame whose body is `head` followed by `rest`. Version 2.3 gives its size as a plain number.
Status put_frame(Bytes& tag, uint8_t major, std::string_view id, ByteView head, ByteView rest = {}) {
  uint64_t size = uint64_t{head.size()} + rest.size();
  if (size >= kSynchsafeLimit) return fail(LibError::oversized());
  ByteWriter out(tag);
  out.put_text(id);
  if (major >= 4) out.put_synchsafe(static_cast<uint32_t>(size));
  else out.put_u32_be(static_cast<uint32_t>(size));
  out.put_u16_be(0);
  out.put_bytes(head);
  out.put_bytes(rest);
  return {};
}

}  // namespace

Result<Bytes> build_tag(const GenericTag& tag, const TagLayout& layout) {
  const uint8_t major = layout.major == 3 ? 3 : 4;
  SONITAG_ASSIGN(std::vector<PendingFrame> frames, FramePlanner(tag, major).plan());
  if (frames.empty() && tag.pictures().empty()) return Bytes{};

  // The bodies and picture heads first, so that the tag is laid out once, at its size: a cover is
  // copied into it once and no further.
  uint64_t size = 0;
  for (PendingFrame& frame : frames) {
    if (frame.kind != PendingFrame::Kind::finished) frame.body = text_frame_body(frame, major);
    size += kFrameHeaderSize + frame.body.size();
  }
  std::vector<Bytes> heads;
  // A tag holds one picture frame of a description: a picture whose description an earlier one
  // has takes a space more, as mutagen does with such frames when it reads them.
  std::set<std::string> descriptions;
  for (const EmbeddedPicture& picture : tag.pictures()) {
    std::string description(written_description(picture));
    while (!descriptions.insert(description).second) description += ' ';
    heads.push_back(picture_frame_head(picture, major, description));
    size += kFrameHeaderSize + heads.back().size() + picture.data.size();
  }
  const uint64_t padding = layout.padding ? layout.padding(kHeaderSize + size) : kPaddingSize;
  if (size >= kSynchsafeLimit || padding >= kSynchsafeLimit - size) return fail(LibError::oversized());
  size += padding;

  Bytes out(kHeaderSize, 0);
  out.reserve(static_cast<size_t>(kHeaderSize + size));
  auto put_pictures = [&]() -> Status {
    for (size_t i = 0; i < heads.size(); ++i) SONITAG_TRY(put_frame(out, major, "APIC", heads[i], tag.pictures()[i].data));
    return {};
  };
  if (layout.pictures_first) SONITAG_TRY(put_pictures());
  for (const PendingFrame& frame : frames) SONITAG_TRY(put_frame(out, major, frame.id, frame.body));
  if (!layout.pictures_first) SONITAG_TRY(put_pictures());
  out.resize(out.size() + static_cast<size_t>(padding), 0);

  Bytes header;
  ByteWriter head(header);
  head.put_text("ID3");
  head.put_u8(major);
  head.put_u8(0);
  head.put_u8(0);
  head.put_synchsafe(static_cast<uint32_t>(size));
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

}  // namespace sonitag::id3v2
