#include "containers/id3v2/stored_frames.h"

#include <algorithm>
#include <optional>

#include "containers/id3v2/text_codec.h"
#include "containers/picture_data.h"
#include "containers/text_encoding.h"

namespace sonitag::id3v2 {

namespace {

// The MIME texts of the three-letter image formats of version 2.2.
std::string v22_mime(std::string_view letters) {
  if (letters == "JPG") return "image/jpeg";
  if (letters == "PNG") return "image/png";
  std::string mime = "image/";
  for (char c : letters) mime.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return mime;
}

// Text frames outside the "T" family: iTunes' grouping and movement frames.
constexpr std::string_view kOtherTextFrames[] = {"GRP1", "MVNM", "MVIN"};

std::string latin1_up_to_zero(ByteView bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return latin1_to_utf8(bytes.first(static_cast<size_t>(end - bytes.begin())));
}

class StoredFrames {
 public:
  StoredFrames(const FrameSet& set, const std::vector<std::optional<size_t>>& picture_of_frame)
      : set_(set), picture_of_frame_(picture_of_frame) {
    tag_.format = "ID3v2." + std::to_string(set.major);
  }

  StoredTag take() {
    for (frame_index_ = 0; frame_index_ < set_.frames.size(); ++frame_index_) add(set_.frames[frame_index_]);
    return std::move(tag_);
  }

 private:
  void add(const Frame& frame) {
    // A frame without a version 2.4 form is told apart by its own identifier.
    std::string_view id = frame.id.empty() ? std::string_view(frame.stored_id) : std::string_view(frame.id);
    bool decoded = false;
    if (id == "APIC") decoded = picture(frame);
    else if (id == "TXXX" || id == "WXXX") decoded = described(frame, id == "WXXX");
    else if (id == "COMM" || id == "USLT") decoded = with_language(frame, id == "COMM");
    else if (is_text_frame(id)) decoded = texts(frame);
    else if (id.front() == 'W') decoded = url(frame);
    if (!decoded) tag_.items.push_back(StoredItem::of_bytes(frame.stored_id, Bytes(frame.body.begin(), frame.body.end())));
  }

  void push_text(const Frame& frame, std::string text, std::optional<std::string> description = std::nullopt,
                 std::optional<std::string> language = std::nullopt) {
    StoredItem item = StoredItem::of_text(frame.stored_id, std::move(text));
    item.description = std::move(description);
    item.language = std::move(language);
    tag_.items.push_back(std::move(item));
  }

  bool texts(const Frame& frame) {
    ByteReader reader(frame.body);
    std::optional<Encoding> encoding = read_encoding(reader);
    if (!encoding) return false;
    for (std::string& text : TextDecoder(*encoding).decode_list(reader.rest())) push_text(frame, std::move(text));
    return true;
  }

  bool url(const Frame& frame) {
    push_text(frame, latin1_up_to_zero(frame.body));
    return true;
  }

  // "TXXX": a description and texts; "WXXX": a description and a Latin-1 URL.
  bool described(const Frame& frame, bool is_url) {
    ByteReader reader(frame.body);
    std::optional<Encoding> encoding = read_encoding(reader);
    if (!encoding) return false;
    TextDecoder decoder(*encoding);
    std::optional<std::string> description = decoder.take_terminated(reader);
    if (!description) return false;
    if (is_url) {
      push_text(frame, latin1_up_to_zero(reader.rest()), description);
      return true;
    }
    for (std::string& text : decoder.decode_list(reader.rest())) push_text(frame, std::move(text), description);
    return true;
  }

  // "COMM" holds a list of texts, "USLT" one text.
  bool with_language(const Frame& frame, bool is_list) {
    ByteReader reader(frame.body);
    std::optional<Encoding> encoding = read_encoding(reader);
    auto language = reader.take(3);
    if (!encoding || !language) return false;
    TextDecoder decoder(*encoding);
    std::optional<std::string> description = decoder.take_terminated(reader);
    if (!description) return false;
    std::vector<std::string> texts = decoder.decode_list(reader.rest());
    if (!is_list) texts.resize(1);
    for (std::string& text : texts) push_text(frame, std::move(text), description, latin1_to_utf8(*language));
    return true;
  }

  bool picture(const Frame& frame) {
    ByteReader reader(frame.body);
    std::optional<Encoding> encoding = read_encoding(reader);
    if (!encoding) return false;
    StoredPicture picture;
    if (set_.major == 2) {
      auto letters = reader.take(3);
      if (!letters) return false;
      picture.mime_type = v22_mime(text_of(*letters));
    } else {
      std::optional<std::string> mime = TextDecoder(Encoding::latin1).take_terminated(reader);
      if (!mime) return false;
      picture.mime_type = std::move(*mime);
    }
    auto kind = reader.read_u8();
    if (!kind) return false;
    picture.kind = *kind;
    std::optional<std::string> description = TextDecoder(*encoding).take_terminated(reader);
    if (!description) return false;
    picture.description = std::move(*description);
    if (frame_index_ < picture_of_frame_.size() && picture_of_frame_[frame_index_]) {
      picture.generic_picture = picture_of_frame_[frame_index_];
    }
    keep_picture_data(picture, reader.rest(), set_.pictures, picture.generic_picture.has_value());
    tag_.pictures.push_back(std::move(picture));
    return true;
  }

  const FrameSet& set_;
  const std::vector<std::optional<size_t>>& picture_of_frame_;
  size_t frame_index_ = 0;
  StoredTag tag_;
};

}  // namespace

StoredTag stored_from_frames(const FrameSet& set, const std::vector<std::optional<size_t>>& picture_of_frame) {
  return StoredFrames(set, picture_of_frame).take();
}

bool is_text_frame(std::string_view id) {
  if (id.front() == 'T') return true;
  for (std::string_view other : kOtherTextFrames) {
    if (id == other) return true;
  }
  return false;
}

std::optional<std::string> binary_frame_text(std::string_view id, ByteView body, std::string_view owner) {
  ByteReader reader(body);
  if (is_text_frame(id)) {
    std::optional<Encoding> encoding = read_encoding(reader);
    if (!encoding) return std::nullopt;
    return TextDecoder(*encoding).decode_list(reader.rest()).front();
  }
  if (id == "UFID") {
    std::optional<std::string> stored_owner = TextDecoder(Encoding::latin1).take_terminated(reader);
    if (!stored_owner || *stored_owner != owner) return std::nullopt;
    return latin1_to_utf8(reader.rest());
  }
  if (id != "USLT") return std::nullopt;
  std::optional<Encoding> encoding = read_encoding(reader);
  if (!encoding || !reader.skip(3)) return std::nullopt;
  TextDecoder decoder(*encoding);
  if (!decoder.take_terminated(reader)) return std::nullopt;
  return decoder.decode_list(reader.rest()).front();
}

std::optional<Bytes> binary_frame_of_text(std::string_view id, std::string_view text, std::string_view owner) {
  Bytes body;
  ByteWriter out(body);
  if (id == "UFID") {
    out.put_bytes(utf8_to_latin1(owner));
    out.put_u8(0);
    out.put_bytes(utf8_to_latin1(text));
    return body;
  }
  if (id.front() == 'T' || !(id == "USLT" || is_text_frame(id))) return std::nullopt;
  out.put_u8(static_cast<uint8_t>(Encoding::utf8));
  if (id == "USLT") {
    out.put_text("XXX");
    out.put_u8(0);
  }
  out.put_text(text);
  return body;
}

}  // namespace sonitag::id3v2
