#include "containers/id3v2/frame_mapping.h"

#include <optional>
#include <string>
#include <vector>

#include "containers/id3v2/frame_ids.h"
#include "containers/id3v2/picture_frame.h"
#include "containers/id3v2/text_codec.h"
#include "containers/id3v2/text_values.h"
#include "containers/text_encoding.h"

namespace sonitag::id3v2 {

namespace {

bool is_ascii_digits(std::string_view text, size_t count) {
  if (text.size() != count) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int two_digits(std::string_view text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// What versions 2.2 and 2.3 keep in "TDAT" (DDMM) and "TIME" (HHMM), as the tail of an ISO 8601
// date: "-MM-DD" or "-MM-DDTHH:MM". Empty when "TDAT" is missing or not a valid day.
std::string date_tail(std::optional<std::string> day_month, std::optional<std::string> hour_minute) {
  if (!day_month || !is_ascii_digits(*day_month, 4)) return {};
  int day = two_digits(*day_month, 0), month = two_digits(*day_month, 2);
  if (day < 1 || day > 31 || month < 1 || month > 12) return {};
  std::string_view dm = *day_month;
  std::string tail;
  tail.append("-").append(dm.substr(2, 2)).append("-").append(dm.substr(0, 2));
  if (hour_minute && is_ascii_digits(*hour_minute, 4) && two_digits(*hour_minute, 0) <= 23 &&
      two_digits(*hour_minute, 2) <= 59) {
    std::string_view hm = *hour_minute;
    tail.append("T").append(hm.substr(0, 2)).append(":").append(hm.substr(2, 2));
  }
  return tail;
}

// The texts of a text information frame, or nothing when its encoding byte is not one of the four.
std::optional<std::vector<std::string>> text_list(ByteView body) {
  ByteReader reader(body);
  std::optional<Encoding> encoding = read_encoding(reader);
  if (!encoding) return std::nullopt;
  return TextDecoder(*encoding).decode_list(reader.rest());
}

std::optional<std::string> first_text(const FrameSet& set, std::string_view id) {
  for (const Frame& frame : set.frames) {
    if (frame.id != id) continue;
    auto texts = text_list(frame.body);
    if (texts) return texts->front();
  }
  return std::nullopt;
}

TagItem unknown_item(std::string_view id, ItemValue value) {
  TagItem item;
  item.native_key = std::string(id);
  item.value = std::move(value);
  return item;
}

// A language is three ASCII letters; anything else becomes "XXX" so that the frame can be written
// again.
std::string language_of(ByteView bytes) {
  for (uint8_t b : bytes) {
    if (!((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))) return "XXX";
  }
  return std::string(text_of(bytes));
}

// A comment frame up to its texts: the language, the description, and the decoder (which may
// carry a byte order on) with the bytes of the texts. Nothing when the frame ends before them.
struct CommentHead {
  ByteView language;
  std::string description;
  TextDecoder decoder;
  ByteView texts;
};

std::optional<CommentHead> comment_head(ByteView body) {
  ByteReader reader(body);
  std::optional<Encoding> encoding = read_encoding(reader);
  auto language = reader.take(3);
  if (!encoding || !language) return std::nullopt;
  TextDecoder decoder(*encoding);
  std::optional<std::string> description = decoder.take_terminated(reader);
  if (!description) return std::nullopt;
  return CommentHead{*language, std::move(*description), decoder, reader.rest()};
}

bool has_undescribed_comment(const FrameSet& set) {
  for (const Frame& frame : set.frames) {
    if (frame.id != "COMM") continue;
    if (auto head = comment_head(frame.body); head && head->description.empty()) return true;
  }
  return false;
}

// Why a frame of texts did not decode: an encoding byte that is none of the four, or texts that
// end before the frame's layout does.
LibError undecodable_texts(const Frame& frame) {
  if (frame.body.empty() || !encoding_of(frame.body[0]))
    return LibError::id3v2("Frame `" + frame.id + "` has an invalid text encoding");
  return LibError::id3v2("Frame isn't long enough to extract the necessary information");
}

class FrameMapper {
 public:
  explicit FrameMapper(const FrameSet& set) : set_(set), undescribed_comments_(has_undescribed_comment(set)) {
    tag_.set_version(set.major);
    if (set.major <= 3) date_tail_ = date_tail(first_text(set, "TDAT"), first_text(set, "TIME"));
  }

  GenericTag map(std::vector<std::optional<size_t>>* picture_of_frame) {
    picture_of_frame_ = picture_of_frame;
    if (picture_of_frame_) picture_of_frame_->assign(set_.frames.size(), std::nullopt);
    for (frame_index_ = 0; frame_index_ < set_.frames.size(); ++frame_index_) {
      const Frame& frame = set_.frames[frame_index_];
      if (!frame.id.empty()) map_frame(frame);
    }
    return std::move(tag_);
  }

 private:
  void map_frame(const Frame& frame) {
    using Handler = void (FrameMapper::*)(const Frame&);
    struct HandlerRow {
      std::string_view id;
      Handler handler;
    };
    static constexpr HandlerRow kHandlers[] = {
        {"TXXX", &FrameMapper::user_text},      {"COMM", &FrameMapper::comment},
        {"APIC", &FrameMapper::picture},        {"TCON", &FrameMapper::genre},
        {"TRCK", &FrameMapper::number_pair},    {"TPOS", &FrameMapper::number_pair},
        {"TDRC", &FrameMapper::recording_date}, {"TDAT", &FrameMapper::date_part},
        {"TIME", &FrameMapper::date_part},      {"WXXX", &FrameMapper::binary},
    };
    for (const HandlerRow& row : kHandlers) {
      if (frame.id == row.id) return (this->*row.handler)(frame);
    }
    if (frame.id.front() == 'T') return text(frame);
    if (frame.id.front() == 'W') return url(frame);
    binary(frame);
  }

  void push(TagItem item) { tag_.push(std::move(item)); }

  // The frame is left out of the tag: a save writes what was read, and nothing of this frame.
  void skip(const Frame& frame, const LibError& why) { tag_.warnings().push_back(warning_of(why, frame.offset)); }

  void push_texts(ItemKey key, std::string_view id, std::vector<std::string> texts) {
    for (std::string& text : texts) {
      if (key == ItemKey::unknown) push(unknown_item(id, ItemValue::of_text(std::move(text))));
      else push(TagItem::of_text(key, std::move(text)));
    }
  }

  void text(const Frame& frame) {
    auto texts = text_list(frame.body);
    if (!texts) return skip(frame, undecodable_texts(frame));
    push_texts(item_key(TagFormat::id3v2, frame.id), frame.id, std::move(*texts));
  }

  void recording_date(const Frame& frame) {
    auto texts = text_list(frame.body);
    if (!texts) return skip(frame, undecodable_texts(frame));
    // The day and time of versions 2.2 and 2.3 complete the first year they can.
    if (!date_tail_.empty() && is_ascii_digits(texts->front(), 4)) {
      texts->front() += date_tail_;
      date_tail_.clear();
    }
    push_texts(ItemKey::recording_date, frame.id, std::move(*texts));
  }

  // "TDAT" and "TIME" of versions 2.2 and 2.3 have no version 2.4 form: they live on only inside
  // the recording date.
  void date_part(const Frame& frame) {
    if (set_.major >= 4) text(frame);
  }

  void genre(const Frame& frame) {
    auto texts = text_list(frame.body);
    if (!texts) return skip(frame, undecodable_texts(frame));
    for (const std::string& piece : *texts) push_texts(ItemKey::genre, frame.id, genre_components(piece));
  }

  void number_pair(const Frame& frame) {
    auto texts = text_list(frame.body);
    if (!texts) return skip(frame, undecodable_texts(frame));
    const NumberPair& row = *pair_of_frame(frame.id);
    std::string joined;
    for (size_t i = 0; i < texts->size(); ++i) joined += (i ? std::string(1, '\0') : "") + (*texts)[i];
    if (auto pair = split_number_pair(joined)) {
      push(TagItem::of_text(row.number, std::move(pair->number)));
      if (pair->total) push(TagItem::of_text(row.total, std::move(*pair->total)));
      return;
    }
    // Kept as it stands; the writer puts it back only when no number replaces it.
    push_texts(ItemKey::unknown, frame.id, std::move(*texts));
  }

  void user_text(const Frame& frame) {
    ByteReader reader(frame.body);
    std::optional<Encoding> encoding = read_encoding(reader);
    if (!encoding) return skip(frame, undecodable_texts(frame));
    TextDecoder decoder(*encoding);
    std::optional<std::string> description = decoder.take_terminated(reader);
    if (!description) return skip(frame, undecodable_texts(frame));
    ItemKey key = user_text_key(*description);
    for (std::string& value : decoder.decode_list(reader.rest())) {
      if (key != ItemKey::unknown) {
        push(TagItem::of_text(key, std::move(value)));
      } else {
        TagItem item = unknown_item(frame.id, ItemValue::of_text(std::move(value)));
        item.description = *description;
        push(std::move(item));
      }
    }
  }

  // iTunes and many encoders keep machine data in comment frames described "iTunNORM",
  // "iTunSMPB" (gapless playback), "iTunPGAP" and so on. The comments are the frames without a
  // description or, in a tag that has none, those whose description does not start with "iTun".
  // Every other comment frame is kept whole, so that writing a comment leaves it as it was.
  bool is_comment(std::string_view description) const {
    return undescribed_comments_ ? description.empty() : !description.starts_with("iTun");
  }

  void comment(const Frame& frame) {
    std::optional<CommentHead> head = comment_head(frame.body);
    if (!head) return skip(frame, undecodable_texts(frame));
    if (!is_comment(head->description)) return binary(frame);
    for (std::string& text : head->decoder.decode_list(head->texts)) {
      TagItem item = TagItem::of_text(ItemKey::comment, std::move(text));
      item.language = language_of(head->language);
      item.description = head->description;
      push(std::move(item));
    }
  }

  void url(const Frame& frame) {
    ByteView body = frame.body;
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == 0) {
        body = body.first(i);
        break;
      }
    }
    push(unknown_item(frame.id, ItemValue::of_locator(latin1_to_utf8(body))));
  }

  void picture(const Frame& frame) {
    auto decoded = decode_picture_frame(frame.body, set_.major == 2, set_.pictures);
    if (!decoded.ok()) return skip(frame, decoded.error());
    if (picture_of_frame_) (*picture_of_frame_)[frame_index_] = tag_.pictures().size();
    tag_.pictures().push_back(std::move(decoded).value());
  }

  void binary(const Frame& frame) { push(unknown_item(frame.id, ItemValue::of_binary(Bytes(frame.body.begin(), frame.body.end())))); }

  const FrameSet& set_;
  bool undescribed_comments_;
  GenericTag tag_{TagFormat::id3v2};
  std::string date_tail_;
  size_t frame_index_ = 0;
  std::vector<std::optional<size_t>>* picture_of_frame_ = nullptr;
};

}  // namespace

bool reads_as_comment_alone(ItemKey key, const TagItem& item) {
  if (key != ItemKey::comment || item.key != ItemKey::unknown || item.native_key != "COMM" ||
      item.value.type != ItemValue::Type::binary) {
    return false;
  }
  std::optional<CommentHead> head = comment_head(item.value.bytes);
  return head && !head->description.starts_with("iTun");
}

ItemKey user_text_key(std::string_view description) {
  // Only keys written as a "TXXX" description come from one.
  ItemKey key = item_key(TagFormat::id3v2, description);
  std::optional<std::string_view> native = native_key(key, TagFormat::id3v2);
  return native && !is_frame_id(*native) ? key : ItemKey::unknown;
}

GenericTag tag_from_frames(const FrameSet& set, std::vector<std::optional<size_t>>* picture_of_frame) {
  return FrameMapper(set).map(picture_of_frame);
}

}  // namespace sonitag::id3v2
