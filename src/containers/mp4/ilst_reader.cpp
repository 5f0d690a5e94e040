#include "containers/mp4/ilst_reader.h"

#include <string>
#include <vector>

#include "containers/byte_pool.h"
#include "containers/genre_list.h"
#include "containers/mp4/atom.h"
#include "containers/mp4/cover_types.h"
#include "containers/text_encoding.h"

namespace sonitag::mp4 {

namespace {

// A "data" atom: a version byte, a 24-bit type code, four bytes of locale, the payload.
struct DataAtom {
  uint32_t type = 0;
  ByteView payload;
};

constexpr size_t kDataHeader = 8;     // version, type code, locale
constexpr size_t kFullAtomHeader = 4;  // version and flags of "mean" and "name"

// An item atom split into its freeform identifier (when it is a "----" atom) and data atoms.
struct ParsedItem {
  std::string key;  // the atom identifier, or "----:<mean>:<name>"
  std::vector<DataAtom> data;
};

std::string id_text(uint32_t id) {
  std::string text(4, '\0');
  for (size_t i = 0; i < 4; ++i) text[i] = static_cast<char>(id >> (8 * (3 - i)));
  return text;
}

// The child atoms of `body`, each with its own bytes.
Result<std::vector<std::pair<Atom, ByteView>>> children_of(ByteView body) {
  SpanSource source(body);
  AtomCursor cursor(source, 0, body.size());
  std::vector<std::pair<Atom, ByteView>> children;
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> atom, cursor.next());
    if (!atom) return children;
    children.emplace_back(*atom, body.subspan(atom->body_offset(), atom->body_size()));
  }
}

Result<std::string> freeform_part(const std::pair<Atom, ByteView>& child) {
  ByteView body = child.second;
  if (body.size() < kFullAtomHeader) return fail(bad_atom("Found an incomplete freeform identifier chunk"));
  ByteView text = body.subspan(kFullAtomHeader);
  if (!is_valid_utf8(text)) return fail(bad_atom("Found a non UTF-8 string while reading freeform identifier"));
  return std::string(text_of(text));
}

Result<ParsedItem> parse_item(uint32_t id, ByteView body) {
  SONITAG_ASSIGN(auto children, children_of(body));
  ParsedItem item{id_text(id), {}};
  size_t first_data = 0;
  if (id == fourcc("----")) {
    if (children.empty() || !children[0].first.is("mean"))
      return fail(bad_atom("Found freeform identifier \"----\" with no trailing \"mean\" or \"name\" atoms"));
    if (children.size() < 2 || !children[1].first.is("name"))
      return fail(bad_atom("Found an incomplete freeform identifier"));
    SONITAG_ASSIGN(std::string mean, freeform_part(children[0]));
    SONITAG_ASSIGN(std::string name, freeform_part(children[1]));
    // The key splits at the first colon after the prefix, so a mean holding one could not be told apart.
    if (mean.find(':') != std::string::npos) return fail(bad_atom("Found an incomplete freeform identifier"));
    item.key = std::string(kFreeformPrefix) + mean + ":" + name;
    first_data = 2;
  }
  for (size_t i = first_data; i < children.size(); ++i) {
    const auto& [atom, data_body] = children[i];
    if (!atom.is("data")) return fail(bad_atom("Expected atom \"data\" to follow name"));
    if (data_body.size() < kDataHeader) return fail(bad_atom("Data atom is too small"));
    ByteReader reader(data_body);
    uint8_t version = *reader.read_u8();
    if (version != 0) return fail(bad_atom("Unknown type set in data atom"));
    item.data.push_back(DataAtom{*reader.read_u24_be(), data_body.subspan(kDataHeader)});
  }
  return item;
}

TagItem item_of(const std::string& key, ItemValue value) {
  TagItem item;
  item.key = item_key(TagFormat::mp4_ilst, key);
  if (item.key == ItemKey::unknown) item.native_key = key;
  item.value = std::move(value);
  return item;
}

std::optional<std::string> text_of_data(const DataAtom& data) {
  if (data.type == kTypeUtf8 && is_valid_utf8(data.payload)) return std::string(text_of(data.payload));
  if (data.type == kTypeUtf16) return utf16_to_utf8(data.payload, Utf16Order::big_endian);
  return std::nullopt;
}

// One text item per data atom when all of them hold text; otherwise nothing.
std::optional<std::vector<std::string>> texts_of(const ParsedItem& item) {
  if (item.data.empty()) return std::nullopt;
  std::vector<std::string> texts;
  for (const DataAtom& data : item.data) {
    auto text = text_of_data(data);
    if (!text) return std::nullopt;
    texts.push_back(std::move(*text));
  }
  return texts;
}

// "trkn" and "disk": two zero bytes, the number and the total as 16-bit values; zero is absent.
void read_number_pair(GenericTag& tag, const ParsedItem& item, ItemKey number, ItemKey total) {
  if (item.data.empty()) return;
  const DataAtom& data = item.data.front();
  if (data.type != kTypeImplicit || data.payload.size() < 6) return;
  ByteReader reader(data.payload.subspan(2));
  uint16_t values[2] = {*reader.read_u16_be(), *reader.read_u16_be()};
  if (values[0] != 0) tag.push(TagItem::of_text(number, std::to_string(values[0])));
  if (values[1] != 0) tag.push(TagItem::of_text(total, std::to_string(values[1])));
}

// A numeric genre: its low byte n selects genre n - 1 of the list.
std::optional<std::string> genre_of(const ParsedItem& item) {
  if (item.data.empty() || item.data.front().payload.size() < 2) return std::nullopt;
  uint8_t number = item.data.front().payload[1];
  if (number < 1 || number > kGenreCount) return std::nullopt;
  return std::string(*genre_name(number - 1u));
}

// Every data atom of a "covr" atom is one picture; a type code that is no cover type drops the
// whole atom.
void read_covers(GenericTag& tag, const ParsedItem& item) {
  std::vector<EmbeddedPicture> covers;
  for (const DataAtom& data : item.data) {
    auto format = cover_format(data.type);
    if (!format) return;
    covers.push_back(EmbeddedPicture{picture_bytes(data.payload), std::nullopt, *format,
                                     kPictureOther});
  }
  for (EmbeddedPicture& cover : covers) tag.pictures().push_back(std::move(cover));
}

void read_item(GenericTag& tag, uint32_t id, ByteView body) {
  auto parsed = parse_item(id, body);
  if (id == fourcc("covr")) {
    if (parsed.ok()) read_covers(tag, *parsed);
    return;
  }
  if (id == fourcc("trkn") || id == fourcc("disk")) {
    bool track = id == fourcc("trkn");
    if (parsed.ok())
      read_number_pair(tag, *parsed, track ? ItemKey::track_number : ItemKey::disc_number,
                       track ? ItemKey::track_total : ItemKey::disc_total);
    return;
  }
  if (id == fourcc("gnre") && parsed.ok()) {
    if (auto genre = genre_of(*parsed)) {
      tag.push(TagItem::of_text(ItemKey::genre, std::move(*genre)));
      return;
    }
  }
  if (parsed.ok()) {
    if (auto texts = texts_of(*parsed)) {
      for (std::string& text : *texts) tag.push(item_of(parsed->key, ItemValue::of_text(std::move(text))));
      return;
    }
  }
  std::string key = parsed.ok() ? parsed->key : id_text(id);
  tag.push(item_of(key, ItemValue::of_binary(Bytes(body.begin(), body.end()))));
}

}  // namespace

Result<GenericTag> parse_ilst(ByteView body) {
  GenericTag tag(TagFormat::mp4_ilst);
  SONITAG_ASSIGN(auto items, children_of(body));
  for (const auto& [atom, item_body] : items) read_item(tag, atom.id, item_body);
  // The first stored picture is the file's cover; the others have no role that MP4 records.
  if (!tag.pictures().empty()) tag.pictures().front().kind = kPictureFrontCover;
  return tag;
}

}  // namespace sonitag::mp4
