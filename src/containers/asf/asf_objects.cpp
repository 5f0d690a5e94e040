/*
 * Turns the header of an ASF file into lists of ids, offsets and sizes, reading the heads of the
 * objects and leaving their bodies alone. read_header checks the Header Object at offset 0, then
 * runs walk_objects over its children and again over those of the header extension it picks. The
 * lookups of HeaderLayout search the two lists in that order.
 */
#include "containers/asf/asf_objects.h"

#include <algorithm>
#include <cstring>

namespace sonitag::asf {

namespace {

LibError asf_error(const char* description) { return LibError::decode(ContainerKind::asf, description); }

// The objects between `begin` and `end` of the file, as far as their sizes hold.
Result<std::vector<Object>> walk_objects(ByteSource& file, uint64_t begin, uint64_t end) {
  std::vector<Object> objects;
  uint64_t at = begin;
  // A tail shorter than the 24 bytes of an object's head ends the walk without an error.
  while (at + kObjectHeaderSize <= end && objects.size() < kMaxObjects) {
    SONITAG_ASSIGN(Bytes head, file.read_exact(at, kObjectHeaderSize));
    ByteReader reader(ByteView(head).subspan(16));
    uint64_t size = *reader.read_u64_le();
    // A size below 24, zero above all, would keep the walk from moving past this head. Comparing
    // with end - at, not at + size with end, keeps a huge 64-bit size from wrapping round.
    if (size < kObjectHeaderSize || size > end - at) break;
    objects.push_back({object_id(head), at, size});
    at += size;
  }
  return objects;
}

}  // namespace

ObjectId object_id(ByteView bytes) {
  if (bytes.size() < 16) return ObjectId::unknown;
  for (const GuidRow& row : kGuids) {
    if (std::equal(row.guid.begin(), row.guid.end(), bytes.begin())) return row.id;
  }
  return ObjectId::unknown;
}

const Object* HeaderLayout::first(ObjectId id) const {
  for (const std::vector<Object>* list : {&children, &extension_children}) {
    for (const Object& object : *list) {
      // The pointer leads into the layout's own list, so it holds only while the layout lives and
      // its lists are unchanged.
      if (object.id == id) return &object;
    }
  }
  return nullptr;
}

std::vector<Object> HeaderLayout::all(ObjectId id) const {
  std::vector<Object> found;
  for (const std::vector<Object>* list : {&children, &extension_children}) {
    for (const Object& object : *list) {
      if (object.id == id) found.push_back(object);
    }
  }
  return found;
}

Result<HeaderLayout> read_header(ByteSource& file) {
  SONITAG_ASSIGN(Bytes head, file.read_at(0, kHeaderObjectSize));
  if (head.size() < kHeaderObjectSize || object_id(head) != ObjectId::header) {
    return fail(asf_error("No ASF header object found"));
  }
  HeaderLayout layout;
  layout.size = *ByteReader(ByteView(head).subspan(16)).read_u64_le();
  if (layout.size < kHeaderObjectSize || layout.size > file.size()) return fail(asf_error("Invalid header object size"));
  SONITAG_ASSIGN(layout.children, walk_objects(file, kHeaderObjectSize, layout.size));
  for (const Object& child : layout.children) {
    // The first extension with room for its 46-byte preamble is taken; later ones stay plain
    // children.
    if (child.id != ObjectId::header_extension || layout.extension || child.size < kExtensionPreambleSize) continue;
    SONITAG_ASSIGN(Bytes preamble, file.read_exact(child.offset, kExtensionPreambleSize));
    uint32_t data_size = *ByteReader(ByteView(preamble).subspan(42)).read_u32_le();
    // The data size is cut to the object: in a child of 100 bytes, a data size of 80 counts as 54,
    // and the walk ends with the child.
    uint64_t data_end = child.offset + kExtensionPreambleSize + std::min<uint64_t>(data_size, child.size - kExtensionPreambleSize);
    layout.extension = child;
    SONITAG_ASSIGN(layout.extension_children, walk_objects(file, child.offset + kExtensionPreambleSize, data_end));
  }
  return layout;
}

}  // namespace sonitag::asf
