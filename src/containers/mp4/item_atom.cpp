/*
 * Splits an item atom's body into its children, checks their order and headers, and gathers the
 * key and the data payloads. Payloads are views into the caller's body, not copies, so that body
 * has to outlive the ParsedItem. Text is decoded only when text_of_data is called on a data atom.
 */
#include "containers/mp4/item_atom.h"

#include "containers/mp4/ilst.h"
#include "containers/text_encoding.h"

namespace sonitag::mp4 {

namespace {

constexpr size_t kDataHeader = 8;     // version, type code, locale
constexpr size_t kFullAtomHeader = 4;  // version and flags of "mean" and "name"

Result<std::string> freeform_part(const std::pair<Atom, ByteView>& child) {
  ByteView body = child.second;
  if (body.size() < kFullAtomHeader) return fail(bad_atom("Found an incomplete freeform identifier chunk"));
  ByteView text = body.subspan(kFullAtomHeader);
  if (!is_valid_utf8(text)) return fail(bad_atom("Found a non UTF-8 string while reading freeform identifier"));
  return std::string(text_of(text));
}

}  // namespace

std::string id_text(uint32_t id) {
  std::string text(4, '\0');
  // The highest byte comes first: 0x636F7672 gives "covr".
  for (size_t i = 0; i < 4; ++i) text[i] = static_cast<char>(id >> (8 * (3 - i)));
  return text;
}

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
    // Only the mean is barred from holding a colon; "----:a:b:c" still splits into mean "a" and
    // name "b:c".
    item.key = std::string(kFreeformPrefix) + mean + ":" + name;
    first_data = 2;
  }
  for (size_t i = first_data; i < children.size(); ++i) {
    const auto& [atom, data_body] = children[i];
    if (!atom.is("data")) return fail(bad_atom("Expected atom \"data\" to follow name"));
    // This check is what lets the reads below be dereferenced untested: they take four of the
    // eight header bytes. A body of exactly eight bytes passes and yields an empty payload.
    if (data_body.size() < kDataHeader) return fail(bad_atom("Data atom is too small"));
    ByteReader reader(data_body);
    uint8_t version = *reader.read_u8();
    if (version != 0) return fail(bad_atom("Unknown type set in data atom"));
    item.data.push_back(DataAtom{*reader.read_u24_be(), data_body.subspan(kDataHeader)});
  }
  return item;
}

// A payload marked UTF-8 that is not valid UTF-8 gives nothing, as other types do; the list reader
// then keeps the whole item as binary.
std::optional<std::string> text_of_data(const DataAtom& data) {
  if (data.type == kTypeUtf8 && is_valid_utf8(data.payload)) return std::string(text_of(data.payload));
  if (data.type == kTypeUtf16) return utf16_to_utf8(data.payload, Utf16Order::big_endian);
  return std::nullopt;
}

}  // namespace sonitag::mp4
