/*
 * Turns the values of item list atoms into text and back, and records parsed atoms in a StoredTag.
 * add_stored_item takes one atom at a time: covers become pictures, while other values go through
 * value_text and are kept as text, or as bytes where it gives none. value_text_of_body runs the
 * same conversion on a raw atom body, and body_of_value_text builds a "data" atom from an
 * integer's text.
 */
#include "containers/mp4/stored_items.h"

#include <array>

#include "containers/mp4/cover_types.h"
#include "containers/mp4/ilst.h"
#include "containers/number_text.h"
#include "containers/picture_data.h"
#include "containers/text_encoding.h"

namespace sonitag::mp4 {

namespace {

constexpr uint32_t kTypeSigned = 21;
constexpr uint32_t kTypeUnsigned = 22;

// Atoms whose integers writers store with the implicit type code.
constexpr std::array<std::string_view, 17> kIntegerAtoms = {
    "tmpo", "cpil", "pgap", "pcst", "hdvd", "rtng", "stik", "akID", "sfID",
    "cnID", "atID", "plID", "geID", "cmID", "tves", "tvsn", "shwm"};

bool is_integer_atom(std::string_view key) {
  for (std::string_view atom : kIntegerAtoms) {
    if (atom == key) return true;
  }
  return false;
}

// A big-endian integer of 1, 2, 3, 4 or 8 bytes.
std::optional<std::string> integer_text(ByteView payload, bool is_signed) {
  size_t n = payload.size();
  if (n == 0 || n > 8 || n == 5 || n == 6 || n == 7) return std::nullopt;
  uint64_t value = 0;
  for (uint8_t b : payload) value = (value << 8) | b;
  if (is_signed && (payload[0] & 0x80)) {
    // Sign extension: FF FE is read as 0xFFFE, and setting the bits above the low 16 makes it -2.
    // Eight bytes already fill the value, and a shift by 64 would be undefined.
    if (n < 8) value |= ~uint64_t{0} << (8 * n);
    return std::to_string(static_cast<int64_t>(value));
  }
  return std::to_string(value);
}

// Atom identifiers are Latin-1 ("\xA9nam" is "©nam"); a freeform key is UTF-8 already.
std::string stored_key(std::string_view key) {
  // A second conversion would turn each byte above 0x7F into two.
  if (key.starts_with(kFreeformPrefix)) return std::string(key);
  return latin1_to_utf8(view_of(key));
}

// The caller must have checked that the payload holds at + 2 bytes.
uint16_t u16_at(ByteView payload, size_t at) { return static_cast<uint16_t>((payload[at] << 8) | payload[at + 1]); }

}  // namespace

std::optional<std::string> value_text(std::string_view key, const DataAtom& data) {
  if (auto text = text_of_data(data)) return text;
  const ByteView payload = data.payload;
  if (data.type == kTypeImplicit && (key == "trkn" || key == "disk")) {
    if (payload.size() < 6) return std::nullopt;
    // Number and total: 00 00 00 03 00 0C gives "3/12", and a zero total still gives "3/0".
    return std::to_string(u16_at(payload, 2)) + "/" + std::to_string(u16_at(payload, 4));
  }
  if (data.type == kTypeImplicit && key == "gnre") {
    if (payload.size() != 2) return std::nullopt;
    return std::to_string(u16_at(payload, 0));
  }
  if (data.type == kTypeSigned) return integer_text(payload, true);
  if (data.type == kTypeUnsigned || (data.type == kTypeImplicit && is_integer_atom(key))) return integer_text(payload, false);
  return std::nullopt;
}

std::optional<std::string> value_text_of_body(std::string_view key, ByteView body) {
  if (key.size() < 4) return std::nullopt;
  auto parsed = parse_item(fourcc(key.substr(0, 4)), body);
  if (!parsed.ok() || parsed->data.empty()) return std::nullopt;
  // Only the first value is turned into text, even if the item holds more.
  return value_text(parsed->key, parsed->data.front());
}

std::optional<Bytes> body_of_value_text(std::string_view key, std::string_view text) {
  if (!is_integer_atom(key)) return std::nullopt;
  auto value = parse_u32(text);
  if (!value) return std::nullopt;
  // The type is signed, so the top bit must stay clear: 200 takes two bytes, 00 C8, as C8 alone
  // would read back as -56.
  size_t width = *value > 0x7FFFFFFF ? 8 : *value > 0x7FFF ? 4 : (*value > 0x7F || key == "tmpo") ? 2 : 1;
  Bytes data;
  ByteWriter writer(data);
  writer.put_u8(0);
  writer.put_u24_be(kTypeSigned);
  writer.put_u32_be(0);  // locale
  // Widened to 64 bits because a width of 8 shifts by up to 56.
  for (size_t i = 0; i < width; ++i) writer.put_u8(static_cast<uint8_t>((uint64_t{*value} >> (8 * (width - 1 - i))) & 0xFF));
  return make_atom(fourcc("data"), data);
}

void add_stored_item(StoredTag& stored, uint32_t id, ByteView body, const Result<ParsedItem>& parsed,
                     size_t generic_pictures, PictureData pictures) {
  if (!parsed.ok()) {
    // An atom that does not parse keeps its whole body, under its id.
    stored.items.push_back(StoredItem::of_bytes(stored_key(id_text(id)), Bytes(body.begin(), body.end())));
    return;
  }
  if (id == fourcc("covr")) {
    // The generic tag keeps the atom's covers only when every one has a cover type.
    bool generic_keeps = true;
    for (const DataAtom& data : parsed->data) generic_keeps = generic_keeps && cover_format(data.type);
    for (size_t i = 0; i < parsed->data.size(); ++i) {
      const DataAtom& data = parsed->data[i];
      StoredPicture picture;
      // Counted over the whole tag, so a second "covr" atom adds no second front cover.
      picture.kind = stored.pictures.empty() ? kPictureFrontCover : kPictureOther;
      auto format = cover_format(data.type);
      if (format && *format) picture.mime_type = mime_text(**format);
      if (generic_keeps) picture.generic_picture = generic_pictures + i;
      keep_picture_data(picture, data.payload, pictures, generic_keeps);
      stored.pictures.push_back(std::move(picture));
    }
    return;
  }
  std::string key = stored_key(parsed->key);
  for (const DataAtom& data : parsed->data) {
    // Each value becomes an item of its own, so two values give two items with one key.
    if (auto text = value_text(parsed->key, data)) stored.items.push_back(StoredItem::of_text(key, std::move(*text)));
    else stored.items.push_back(StoredItem::of_bytes(key, Bytes(data.payload.begin(), data.payload.end())));
  }
}

}  // namespace sonitag::mp4
