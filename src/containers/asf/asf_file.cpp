// The tag objects read from the header, and the header rebuilt with new ones: every other object
// kept as it was, the Header Object's size and count and the File Properties' file size made
// right, and the Data Object moved with the header's end.
#include "containers/asf/asf_file.h"

#include "containers/asf/asf_attributes.h"
#include "containers/asf/asf_objects.h"
#include "containers/asf/asf_tag.h"
#include "containers/property_support.h"

namespace sonitag::asf {

namespace {

constexpr size_t kFileSizeAt = kObjectHeaderSize + 16;  // after the File ID
constexpr uint16_t kExtensionReserved = 6;

std::optional<Home> home_of(ObjectId id) {
  switch (id) {
    case ObjectId::content_description: return Home::content_description;
    case ObjectId::extended_content_description: return Home::extended;
    case ObjectId::metadata: return Home::metadata;
    case ObjectId::metadata_library: return Home::library;
    default: return std::nullopt;
  }
}

LibError asf_error(const char* description) { return LibError::encode(ContainerKind::asf, description); }

// Where the walk of the header's children stopped short of its end, if it did.
std::optional<uint64_t> walk_stopped_at(const HeaderLayout& layout) {
  const uint64_t walked_to = layout.children.empty() ? kHeaderObjectSize : layout.children.back().end();
  if (walked_to == layout.size) return std::nullopt;
  return walked_to;
}

// The new objects of the four homes, by the number of their home.
struct NewObjects {
  std::optional<Bytes> of[4];
  bool placed[4] = {};

  // Appends the object of `home` the first time it is asked for, nothing after.
  void place(Home home, Bytes& out) {
    const size_t at = static_cast<size_t>(home);
    if (placed[at]) return;
    placed[at] = true;
    if (of[at]) out.insert(out.end(), of[at]->begin(), of[at]->end());
  }
};

Status copy_object(ByteSource& file, const Object& object, Bytes& out) {
  SONITAG_ASSIGN(Lent bytes, file.lend(object.offset, static_cast<size_t>(object.size)));
  out.insert(out.end(), bytes.bytes().begin(), bytes.bytes().end());
  return {};
}

// The Header Extension Object with its Metadata and Metadata Library Objects replaced (or added
// after its other children), the rest of it as it was.
Result<Bytes> rebuilt_extension(ByteSource& file, const HeaderLayout& layout, NewObjects& objects) {
  Bytes preamble;
  uint64_t data_end = 0;
  if (layout.extension) {
    SONITAG_ASSIGN(preamble, file.read_exact(layout.extension->offset, kExtensionPreambleSize));
    data_end = layout.extension->end();
  } else {
    const Guid& id = guid_of(ObjectId::header_extension);
    const Guid& reserved = guid_of(ObjectId::header_extension_reserved);
    preamble.assign(id.begin(), id.end());
    preamble.resize(kObjectHeaderSize);
    preamble.insert(preamble.end(), reserved.begin(), reserved.end());
    ByteWriter writer(preamble);
    writer.put_u16_le(kExtensionReserved);
    writer.put_u32_le(0);
  }
  Bytes data;
  uint64_t walked_to = layout.extension ? layout.extension->offset + kExtensionPreambleSize : 0;
  for (const Object& child : layout.extension_children) {
    if (auto home = home_of(child.id)) {
      objects.place(*home, data);
    } else {
      SONITAG_TRY(copy_object(file, child, data));
    }
    walked_to = child.end();
  }
  if (layout.extension && walked_to < data_end) {
    return fail(asf_error("Cannot rebuild a header extension whose objects do not walk to its end"));
  }
  objects.place(Home::metadata, data);
  objects.place(Home::library, data);
  if (data.size() > UINT32_MAX) return fail(LibError::oversized());
  Bytes extension = std::move(preamble);
  ByteWriter writer(extension);
  writer.put_bytes(data);
  Bytes size;
  ByteWriter size_writer(size);
  put_u64_le(size_writer, extension.size());
  std::copy(size.begin(), size.end(), extension.begin() + 16);
  patch_u32(extension, kExtensionPreambleSize - 4, static_cast<uint32_t>(data.size()), false);
  return extension;
}

Bytes padding_object(uint64_t body_size) {
  const Guid& id = guid_of(ObjectId::padding);
  Bytes object(id.begin(), id.end());
  ByteWriter writer(object);
  put_u64_le(writer, kObjectHeaderSize + body_size);
  writer.put_zeros(static_cast<size_t>(body_size));
  return object;
}

void patch_u64_le(Bytes& bytes, size_t at, uint64_t value) {
  patch_u32(bytes, at, static_cast<uint32_t>(value), false);
  patch_u32(bytes, at + 4, static_cast<uint32_t>(value >> 32), false);
}

uint64_t u64_le_at(ByteView bytes, size_t at) { return *ByteReader(bytes.subspan(at)).read_u64_le(); }

}  // namespace

Result<FileRead> read(ByteSource& file, const ReadRequest& request) {
  if (!request.tags) {
    // Properties alone: a header that does not walk leaves the fields absent.
    SONITAG_ASSIGN(std::optional<HeaderLayout> layout, unless_damaged(read_header(file)));
    if (!layout) return FileRead{};
    return properties_alone(read_properties(file, *layout));
  }
  SONITAG_ASSIGN(HeaderLayout layout, read_header(file));
  FileRead read;
  if (auto stopped = walk_stopped_at(layout)) {
    read.warnings.push_back(warning_of(LibError::decode(ContainerKind::asf, "Invalid header object size"), *stopped));
  }
  std::vector<Attribute> attributes;
  ReadWarnings warnings;
  bool any = false;
  for (ObjectId id : {ObjectId::content_description, ObjectId::extended_content_description, ObjectId::metadata,
                      ObjectId::metadata_library}) {
    // A writer that left two objects of one kind stored both; a save writes their attributes in one.
    for (const Object& object : layout.all(id)) {
      any = true;
      SONITAG_ASSIGN(Lent body, file.lend(object.body_offset(), static_cast<size_t>(object.size - kObjectHeaderSize)));
      read_attributes(*home_of(id), body.bytes(), object.body_offset(), attributes, warnings);
    }
  }
  if (any) {
    read.tags.push_back(tag_of(attributes, request.reading));
    read.tags.back().warnings() = std::move(warnings);
  }
  if (request.properties) {
    SONITAG_ASSIGN(read.audio, read_properties(file, layout));
  }
  return read;
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
  SONITAG_ASSIGN(HeaderLayout layout, read_header(file));
  if (walk_stopped_at(layout)) return fail(asf_error("Cannot rebuild a header whose objects do not walk to its end"));

  NewObjects objects;
  const std::vector<Attribute> attributes = attributes_of(tag);
  for (Home home : {Home::content_description, Home::extended, Home::metadata, Home::library}) {
    SONITAG_ASSIGN(objects.of[static_cast<size_t>(home)], build_object(home, attributes));
  }
  const bool reuse = options.padding == Padding::reuse;
  Bytes children;
  std::optional<size_t> file_properties_at;
  bool extension_done = false;
  for (const Object& child : layout.children) {
    if (child.id == ObjectId::padding && reuse) continue;
    if (child.id == ObjectId::content_description || child.id == ObjectId::extended_content_description) {
      objects.place(*home_of(child.id), children);
      continue;
    }
    if (child.id == ObjectId::header_extension && layout.extension && child.offset == layout.extension->offset) {
      SONITAG_ASSIGN(Bytes extension, rebuilt_extension(file, layout, objects));
      children.insert(children.end(), extension.begin(), extension.end());
      extension_done = true;
      continue;
    }
    if (child.id == ObjectId::file_properties && !file_properties_at && child.size >= kFileSizeAt + 8) {
      file_properties_at = kHeaderObjectSize + children.size();
    }
    SONITAG_TRY(copy_object(file, child, children));
  }
  objects.place(Home::content_description, children);
  objects.place(Home::extended, children);
  if (!extension_done && (objects.of[2] || objects.of[3])) {
    SONITAG_ASSIGN(Bytes extension, rebuilt_extension(file, layout, objects));
    children.insert(children.end(), extension.begin(), extension.end());
  }

  uint64_t size = kHeaderObjectSize + children.size();
  if (reuse && size != layout.size) {
    // The old header, its padding included, is the room: a header that fits keeps the Data
    // Object where it is, the rest of the room a Padding Object.
    const uint64_t audio_size = file.size() - layout.size;
    const uint64_t padding = padding_to_reuse(layout.size, size + kObjectHeaderSize, audio_size);
    const bool fits = size + kObjectHeaderSize + padding == layout.size;
    Bytes object = padding_object(fits ? padding : new_room(audio_size));
    children.insert(children.end(), object.begin(), object.end());
    size += object.size();
  }

  SONITAG_ASSIGN(Bytes old_head, file.read_exact(0, kHeaderObjectSize));
  Bytes header(old_head.begin(), old_head.begin() + 16);
  ByteWriter writer(header);
  put_u64_le(writer, size);
  size_t count = 0;
  for (ByteView rest(children); rest.size() >= kObjectHeaderSize; ++count) {
    rest = rest.subspan(static_cast<size_t>(u64_le_at(rest, 16)));
  }
  writer.put_u32_le(static_cast<uint32_t>(count));
  writer.put_bytes(ByteView(old_head).subspan(28, 2));  // the two reserved bytes
  writer.put_bytes(children);
  if (file_properties_at) {
    // The file's new size, where the file gives one (a broadcast has none): everything after the
    // header keeps its length.
    const size_t at = *file_properties_at + kFileSizeAt;
    if (u64_le_at(header, at) != 0) patch_u64_le(header, at, file.size() - layout.size + size);
  }
  return Edit::splice(file.size(), 0, layout.size, std::move(header));
}

}  // namespace sonitag::asf
