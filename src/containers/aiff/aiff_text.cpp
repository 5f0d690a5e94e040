/*
 * Turns the text chunks of an AIFF file into one generic tag, and such a tag back into chunks.
 * Both directions go through the rows of kTextChunks: reading looks up a chunk's row by its id,
 * writing walks the rows in order and picks the items that belong to each. A row without an item
 * key is tied to its items by the native key, which reading sets and writing compares.
 */
#include "containers/aiff/aiff_text.h"

#include "containers/iff/chunk_text.h"

namespace sonitag::aiff {

namespace {

constexpr std::string_view kCopyright = "(c) ";
constexpr std::string_view kTimedComments = "COMT";

// A chunk of a mapped item is named by the item key's native key; the others by `unmapped_id`,
// which the item keeps as its native key.
struct TextChunk {
  ItemKey key;
  std::string_view unmapped_id;
  bool binary;
  std::string_view id() const {
    return key == ItemKey::unknown ? unmapped_id : native_key(key, TagFormat::aiff_text).value_or("");
  }
};

// In the order they are written.
constexpr TextChunk kTextChunks[] = {
    {ItemKey::unknown, kTimedComments, true},
    {ItemKey::track_title, "", false},
    {ItemKey::track_artist, "", false},
    {ItemKey::unknown, kCopyright, false},
    {ItemKey::comment, "", false},
};

const TextChunk* text_chunk_of(const iff::Chunk& chunk) {
  for (const TextChunk& row : kTextChunks) {
    if (chunk.is(row.id())) return &row;
  }
  return nullptr;
}

bool belongs_to(const TagItem& item, const TextChunk& row) {
  if (item.key != row.key) return false;
  if (row.key == ItemKey::unknown && item.native_key != row.unmapped_id) return false;
  return (item.value.type == ItemValue::Type::binary) == row.binary;
}

// "ANNO" and "COMT" take every item of theirs; the others the first.
bool repeats(const TextChunk& row) { return row.key == ItemKey::comment || row.binary; }

}  // namespace

bool is_text_chunk(const iff::Chunk& chunk) { return text_chunk_of(chunk) != nullptr; }

Result<std::optional<GenericTag>> read_text_tag(ByteSource& source, const iff::ChunkLayout& layout) {
  std::optional<GenericTag> tag;
  for (const iff::Chunk& chunk : layout.chunks) {
    const TextChunk* row = text_chunk_of(chunk);
    if (!row) continue;
    // One open text chunk fails the whole read, even when earlier chunks already gave items.
    if (chunk.open) return fail(LibError::decode(ContainerKind::aiff, "File has a tag with an invalid size"));
    SONITAG_ASSIGN(Bytes data, iff::read_data(source, chunk));
    if (!tag) tag.emplace(TagFormat::aiff_text);
    TagItem item;
    item.key = row->key;
    if (row->key == ItemKey::unknown) item.native_key = std::string(row->unmapped_id);
    item.value = row->binary ? ItemValue::of_binary(std::move(data)) : ItemValue::of_text(iff::text_of_chunk(data));
    tag->push(std::move(item));
  }
  return tag;
}

Bytes build_text_chunks(const GenericTag& tag) {
  Bytes out;
  for (const TextChunk& row : kTextChunks) {
    for (const TagItem& item : tag.items()) {
      if (!belongs_to(item, row)) continue;
      iff::put_chunk(out, row.id(), row.binary ? ByteView(item.value.bytes) : view_of(item.value.text), true);
      // Two titles in a tag give one chunk, the first; three comments give three.
      if (!repeats(row)) break;
    }
  }
  return out;
}

}  // namespace sonitag::aiff
