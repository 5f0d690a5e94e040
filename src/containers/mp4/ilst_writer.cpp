#include "containers/mp4/ilst_writer.h"

#include <string>
#include <vector>

#include "containers/mp4/atom.h"
#include "containers/mp4/cover_types.h"
#include "containers/number_pair.h"
#include "containers/number_text.h"
#include "containers/stored_entries.h"

namespace sonitag::mp4 {

namespace {

// One item atom to be written. Text items of one key share an atom, one data atom each, as
// readers expect a list of values to be stored.
struct PendingAtom {
  enum class Kind { texts, stored, number_pair, as_read };
  Kind kind;
  std::string key;
  std::vector<std::string> texts;  // texts
  Bytes body;                      // stored: the atom body as read; as_read: the whole atom
  ItemKey number = ItemKey::unknown, total = ItemKey::unknown;  // number_pair
};

LibError no_atom_identifier() {
  return LibError::encode(ContainerKind::mp4, "Attempted to write an item key that has no freeform or four-character "
                                              "atom identifier");
}

Bytes data_atom(uint32_t type, ByteView payload) {
  Bytes body;
  ByteWriter writer(body);
  writer.put_u8(0);
  writer.put_u24_be(type);
  writer.put_u32_be(0);  // locale
  writer.put_bytes(payload);
  return make_atom(fourcc("data"), body);
}

// The atom of `key` around `data_atoms`: a four-character atom, or a "----" atom with its "mean"
// and "name" before the data.
Result<Bytes> item_atom(std::string_view key, const Bytes& data_atoms) {
  if (key.starts_with(kFreeformPrefix)) {
    std::string_view rest = key.substr(kFreeformPrefix.size());
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return fail(no_atom_identifier());
    Bytes body = make_full_atom(fourcc("mean"), view_of(rest.substr(0, colon)));
    append(body, make_full_atom(fourcc("name"), view_of(rest.substr(colon + 1))));
    append(body, data_atoms);
    return make_atom(fourcc("----"), body);
  }
  if (key.size() != 4 || key == "----") return fail(no_atom_identifier());
  return make_atom(fourcc(key), data_atoms);
}

// A stored item goes back as it was read, under its own identifier.
Result<Bytes> stored_atom(std::string_view key, const Bytes& body) {
  if (key.starts_with("----")) return make_atom(fourcc("----"), body);
  if (key.size() != 4) return fail(no_atom_identifier());
  return make_atom(fourcc(key), body);
}

// Two zero bytes, the number and the total as 16-bit values (0 when absent), two zero bytes.
std::optional<Bytes> number_pair_atom(const GenericTag& tag, const PendingAtom& pending) {
  auto parsed = [&](ItemKey key) -> std::optional<uint16_t> {
    const std::string* text = tag.first_text(key);
    return text ? parse_u16(*text) : std::nullopt;
  };
  auto number = parsed(pending.number), total = parsed(pending.total);
  if (!number && !total) return std::nullopt;
  Bytes payload;
  ByteWriter writer(payload);
  writer.put_u16_be(0);
  writer.put_u16_be(number.value_or(0));
  writer.put_u16_be(total.value_or(0));
  writer.put_u16_be(0);
  return make_atom(fourcc(pending.key), data_atom(kTypeImplicit, payload));
}

std::optional<std::string> key_text(const TagItem& item) {
  if (item.key == ItemKey::unknown) return item.native_key;
  auto native = native_key(item.key, TagFormat::mp4_ilst);
  if (!native) return std::nullopt;
  return std::string(*native);
}

std::vector<PendingAtom> pending_atoms(const GenericTag& tag, const std::vector<ByteView>* stored_atoms) {
  std::vector<PendingAtom> atoms;
  StoredEntries stored(tag, stored_atoms ? stored_atoms->size() : 0);
  // The number and the total of a pair share one atom: a new item of a pair makes its atom anew.
  auto pair_has_new_item = [&](const NumberPair& pair) {
    for (const TagItem& item : tag.items()) {
      if ((item.key == pair.number || item.key == pair.total) && !item.source) return true;
    }
    return false;
  };
  auto find = [&](PendingAtom::Kind kind, const std::string& key) -> PendingAtom* {
    for (PendingAtom& atom : atoms) {
      if (atom.kind == kind && atom.key == key) return &atom;
    }
    return nullptr;
  };
  for (const TagItem& item : tag.items()) {
    const NumberPair* pair_of_item = number_pair_of(item.key);
    StoredEntries::Use use =
        pair_of_item && pair_has_new_item(*pair_of_item) ? StoredEntries::Use::item : stored.use(item);
    if (use == StoredEntries::Use::none) continue;
    if (use == StoredEntries::Use::stored) {
      ByteView atom = (*stored_atoms)[item.source->entry];
      atoms.push_back({PendingAtom::Kind::as_read, {}, {}, Bytes(atom.begin(), atom.end())});
      continue;
    }
    if (const NumberPair* pair = pair_of_item) {
      std::string id(native_key_of(*pair, TagFormat::mp4_ilst));
      if (!find(PendingAtom::Kind::number_pair, id))
        atoms.push_back({PendingAtom::Kind::number_pair, id, {}, {}, pair->number, pair->total});
      continue;
    }
    auto key = key_text(item);
    if (!key) continue;
    if (item.value.type == ItemValue::Type::binary) {
      atoms.push_back({PendingAtom::Kind::stored, *key, {}, item.value.bytes});
      continue;
    }
    PendingAtom* texts = find(PendingAtom::Kind::texts, *key);
    if (!texts) {
      atoms.push_back({PendingAtom::Kind::texts, *key, {}, {}});
      texts = &atoms.back();
    }
    texts->texts.push_back(item.value.text);
  }
  return atoms;
}

Result<Bytes> cover_atom(const EmbeddedPicture& picture) {
  auto type = cover_type_code(picture.format);
  if (!type) return fail(LibError::encode(ContainerKind::mp4, "Attempted to write an unsupported picture format"));
  return make_atom(fourcc("covr"), data_atom(*type, picture.data));
}

}  // namespace

Result<Bytes> build_ilst(const GenericTag& tag, const std::vector<ByteView>* stored_atoms, bool covers_first) {
  Bytes body;
  auto put_covers = [&]() -> Status {
    for (const EmbeddedPicture& picture : tag.pictures()) {
      SONITAG_ASSIGN(Bytes atom, cover_atom(picture));
      append(body, atom);
    }
    return {};
  };
  if (covers_first) SONITAG_TRY(put_covers());
  for (const PendingAtom& pending : pending_atoms(tag, stored_atoms)) {
    switch (pending.kind) {
      case PendingAtom::Kind::as_read:
        append(body, pending.body);
        break;
      case PendingAtom::Kind::number_pair:
        if (auto atom = number_pair_atom(tag, pending)) append(body, *atom);
        break;
      case PendingAtom::Kind::stored: {
        SONITAG_ASSIGN(Bytes atom, stored_atom(pending.key, pending.body));
        append(body, atom);
        break;
      }
      case PendingAtom::Kind::texts: {
        Bytes data_atoms;
        for (const std::string& text : pending.texts) append(data_atoms, data_atom(kTypeUtf8, view_of(text)));
        SONITAG_ASSIGN(Bytes atom, item_atom(pending.key, data_atoms));
        append(body, atom);
        break;
      }
    }
  }
  if (!covers_first) SONITAG_TRY(put_covers());
  if (body.empty()) return Bytes();
  // Every atom inside is smaller than the list, so one check keeps all 32-bit sizes honest.
  if (body.size() > UINT32_MAX - 8) return fail(LibError::oversized());
  return make_atom(fourcc("ilst"), body);
}

}  // namespace sonitag::mp4
