/*
 * Rewrites dates, frame identifiers and frame bodies for a version 2.3 tag, through three
 * independent functions that share no state. A date is cut by fixed character positions, each part
 * only after its digits and separators are checked. A body is taken apart into description and
 * remaining texts, then written again under one newly chosen encoding. Input that lacks the
 * expected shape is passed on unchanged.
 */
#include "containers/id3v2/version_23.h"

#include <vector>

#include "containers/id3v2/text_codec.h"

namespace sonitag::id3v2 {

namespace {

bool digits_at(std::string_view text, size_t at, size_t count) {
  if (text.size() < at + count) return false;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The texts of a body's rest, split at its NUL characters.
std::vector<std::string> texts_of_rest(ByteView rest) { return TextDecoder(Encoding::utf8).decode_list(rest); }

// Puts a terminator after each text but the last, so an empty list writes nothing.
void put_texts(ByteWriter& out, Encoding encoding, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) put_encoded(out, encoding, texts[i], i + 1 < texts.size());
}

}  // namespace

DateFrames date_frames(std::string_view date) {
  if (!digits_at(date, 0, 4)) return {std::string(date), std::nullopt, std::nullopt};
  DateFrames frames{std::string(date.substr(0, 4)), std::nullopt, std::nullopt};
  // "YYYY-MM-DD", then "THH:MM".
  if (date.size() >= 10 && date[4] == '-' && digits_at(date, 5, 2) && date[7] == '-' && digits_at(date, 8, 2)) {
    frames.day_month = std::string(date.substr(8, 2)) + std::string(date.substr(5, 2));
    // The time is looked at only inside a complete day: "2004-03-14T10" gives "2004" and "1403"
    // but no time, and "2004-03" gives the year alone.
    if (date.size() >= 16 && date[10] == 'T' && digits_at(date, 11, 2) && date[13] == ':' && digits_at(date, 14, 2)) {
      frames.hour_minute = std::string(date.substr(11, 2)) + std::string(date.substr(14, 2));
    }
  }
  return frames;
}

// The result views either a literal or the caller's own characters, so `id` must outlive it.
std::string_view v23_frame_id(std::string_view id) { return id == "TIPL" ? "IPLS" : id; }

Bytes body_for_v23(std::string_view id, ByteView body) {
  const bool comment = id == "COMM" || id == "USLT";
  if ((!comment && id != "WXXX") || body.empty() || body[0] != static_cast<uint8_t>(Encoding::utf8)) {
    return Bytes(body.begin(), body.end());
  }
  ByteReader reader(body.subspan(1));
  std::optional<ByteView> language;
  if (comment && !(language = reader.take(3))) return Bytes(body.begin(), body.end());
  TextDecoder decoder(Encoding::utf8);
  std::optional<std::string> description = decoder.take_terminated(reader);
  if (!description) return Bytes(body.begin(), body.end());

  Bytes out;
  ByteWriter writer(out);
  if (!comment) {
    // The URL itself is ISO-8859-1 in every version.
    Encoding encoding = encoding_for(3, {*description});
    writer.put_u8(static_cast<uint8_t>(encoding));
    put_encoded(writer, encoding, *description, true);
    writer.put_bytes(reader.rest());
    return out;
  }
  std::vector<std::string> texts = texts_of_rest(reader.rest());
  // These are views into `description` and `texts`, which must stay unchanged while `all` is in
  // use.
  std::vector<std::string_view> all{*description};
  for (const std::string& text : texts) all.push_back(text);
  // One encoding byte covers the description and all the texts, so a single text that does not fit
  // ISO-8859-1 turns them all to UTF-16.
  Encoding encoding = Encoding::latin1;
  for (std::string_view text : all) {
    if (encoding_for(3, {text}) != Encoding::latin1) encoding = Encoding::utf16;
  }
  writer.put_u8(static_cast<uint8_t>(encoding));
  writer.put_bytes(*language);
  put_encoded(writer, encoding, *description, true);
  put_texts(writer, encoding, texts);
  return out;
}

}  // namespace sonitag::id3v2
