#include "containers/mp4/ilst_reader.h"

#include <string>
#include <vector>

#include "containers/genre_list.h"
#include "containers/mp4/atom.h"
#include "containers/mp4/cover_types.h"
#include "containers/mp4/item_atom.h"
#include "containers/mp4/stored_items.h"
#include "containers/picture_data.h"
#include "containers/text_encoding.h"

namespace sonitag::mp4 {

namespace {

TagItem item_of(const std::string& key, ItemValue value) {
  TagItem item;
  item.key = item_key(TagFormat::mp4_ilst, key);
  if (item.key == ItemKey::unknown) item.native_key = key;
  item.value = std::move(value);
  return item;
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
void read_covers(GenericTag& tag, const ParsedItem& item, PictureData pictures) {
  std::vector<EmbeddedPicture> covers;
  for (const DataAtom& data : item.data) {
    auto format = cover_format(data.type);
    if (!format) return;
    EmbeddedPicture cover;
    cover.format = *format;
    keep_picture_data(cover, data.payload, pictures);
    covers.push_back(std::move(cover));
  }
  for (EmbeddedPicture& cover : covers) tag.pictures().push_back(std::move(cover));
}

void read_item(GenericTag& tag, uint32_t id, ByteView body, TagReading reading) {
  auto parsed = parse_item(id, body);
  if (reading.keeps_stored()) add_stored_item(tag.stored_view(), id, body, parsed, tag.pictures().size(), reading.pictures);
  if (id == fourcc("covr")) {
    if (parsed.ok()) read_covers(tag, *parsed, reading.pictures);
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

GenericTag parse_ilst(ByteView body, TagReading reading, uint64_t offset) {
  GenericTag tag(TagFormat::mp4_ilst);
  if (reading.keeps_stored()) tag.stored_view();
  SpanSource source(body);
  AtomCursor items(source, 0, body.size());
  for (uint32_t entry = 0;; ++entry) {
    const uint64_t at = items.position();
    auto atom = items.next();
    // Nothing says where the item after one of an impossible size would begin.
    if (!atom.ok()) {
      tag.warnings().push_back(warning_of(atom.error(), offset + at));
      break;
    }
    if (!*atom) break;
    const size_t before = tag.items().size();
    read_item(tag, (*atom)->id, body.subspan((*atom)->body_offset(), (*atom)->body_size()), reading);
    const uint32_t made = static_cast<uint32_t>(tag.items().size() - before);
    for (size_t i = before; i < tag.items().size(); ++i) tag.items()[i].source = ItemSource{entry, made};
  }
  // The first stored picture is the file's cover; the others have no role that MP4 records.
  if (!tag.pictures().empty()) tag.pictures().front().kind = kPictureFrontCover;
  return tag;
}

}  // namespace sonitag::mp4
