#include "containers/flac/flac_file.h"

#include "containers/flac/flac_blocks.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"
#include "containers/picture_block.h"
#include "containers/property_support.h"
#include "containers/text_encoding.h"
#include "containers/vorbis/vorbis_comments.h"

namespace sonitag::flac {

namespace {

LibError flac_error(std::string description) { return LibError::decode(ContainerKind::flac, std::move(description)); }

// The PADDING block added to a stream whose metadata does not end with one.
constexpr size_t kAddedPadding = 1024;
// What a read that describes pictures reads of a PICTURE block: its fields before the data, unless
// its MIME text and description are longer than this.
constexpr size_t kPictureFieldsRead = 4096;

// The leading ID3v2 tag of `size` bytes. One that does not parse is stepped over: every save
// removes it anyway.
Status add_leading_id3v2(ByteSource& source, uint64_t size, std::vector<GenericTag>& tags, TagReading reading) {
  SONITAG_ASSIGN(Lent bytes, source.lend(0, static_cast<size_t>(size)));
  auto tag = id3v2::parse_tag(bytes.bytes(), reading);
  if (tag.ok()) tags.push_back(std::move(tag).value());
  return {};
}

// A block of the new metadata: an old one, whose body stays where the file has it, or a new one.
struct OutBlock {
  uint8_t type;
  std::optional<BlockRef> old;
  Bytes body;
  uint64_t length() const { return old ? old->length : body.size(); }
};

// The vendor string of the new comment block: the old block's when it is UTF-8, else the first
// encoder item's text, else nothing.
Bytes vendor_for(const GenericTag& tag, std::optional<ByteView> old_block) {
  if (old_block) {
    auto parts = vorbis::split_comment_block(*old_block);
    if (parts && is_valid_utf8(parts->vendor)) return Bytes(parts->vendor.begin(), parts->vendor.end());
  }
  const std::string* encoder = tag.first_text(ItemKey::encoder_software);
  return encoder ? Bytes(encoder->begin(), encoder->end()) : Bytes{};
}

// A PICTURE block for each picture of the tag. Under Padding::reuse they go before the comment
// block, which changes more often, next to the PADDING block after it.
Status add_picture_blocks(const GenericTag& tag, std::vector<OutBlock>& blocks) {
  for (const EmbeddedPicture& picture : tag.pictures()) {
    SONITAG_ASSIGN(Bytes body, encode_picture_block(picture));
    blocks.push_back({kPicture, std::nullopt, std::move(body)});
  }
  return {};
}

// The PADDING block that makes the metadata as long as it was, where the blocks fit there, else one
// of new room; none when they fill it exactly. The blocks then keep what stays at its offset, and
// take a copy of the blocks that move, so that a save that fits changes the file in place.
Status add_reused_padding(std::vector<OutBlock>& blocks, const StreamLayout& layout, ByteSource& file) {
  // From the first block header to the audio; the new blocks start right after "fLaC".
  const uint64_t room = layout.audio_start - (layout.blocks.front().body_offset - 4);
  const uint64_t audio_size = file.size() - layout.audio_start;
  uint64_t content = 0;
  for (const OutBlock& block : blocks) content += 4 + block.length();
  if (content != room) {
    uint64_t padding = padding_to_reuse(room, content + 4, audio_size);
    if (padding > kLargestBlock) padding = new_room(audio_size);
    blocks.push_back({kPadding, std::nullopt, Bytes(static_cast<size_t>(padding), 0)});
  }
  uint64_t at = 4;
  for (OutBlock& block : blocks) {
    if (block.old && block.old->body_offset != at + 4) {
      SONITAG_ASSIGN(block.body, file.read_exact(block.old->body_offset, block.old->length));
      block.old.reset();
    }
    at += 4 + block.length();
  }
  return {};
}

// The Vorbis comments and the pictures of the blocks: a tag when there is a comment block or a
// picture.
Result<std::optional<GenericTag>> comments_of(ByteSource& source, const StreamLayout& layout, TagReading reading) {
  const StoredView view = reading.view;
  GenericTag comments(TagFormat::vorbis_comments);
  ReadWarnings& warnings = comments.warnings();
  bool has_comment_block = false;
  std::vector<EmbeddedPicture> block_pictures;
  std::vector<StoredPicture> stored_block_pictures;
  for (const BlockRef& block : layout.blocks) {
    if (block.type != kVorbisComment && block.type != kPicture) continue;
    if (block.type == kVorbisComment) {
      SONITAG_ASSIGN(Lent lent, source.lend(block.body_offset, static_cast<size_t>(block.length)));
      // Several comment blocks read as one tag, fields in block order; a save writes one.
      if (has_comment_block) {
        warnings.push_back(warning_of(flac_error("Streams are only allowed one Vorbis Comments block per stream"),
                                      block.header_offset()));
      }
      has_comment_block = true;
      vorbis::add_block(lent.bytes(), comments, reading, {block.body_offset});
      continue;
    }
    // The stored view shares the bytes of a picture the generic tag decodes too; its place is
    // counted among the blocks' pictures until the fields' pictures are known. False when the
    // block gives neither; `decoded` tells whether the tag got its picture.
    bool decoded = false;
    auto add_picture = [&](ByteView body, std::optional<uint64_t> whole) {
      std::optional<EmbeddedPicture> picture = decode_picture_block(body, reading.pictures, whole);
      std::optional<size_t> generic_at;
      if (picture) generic_at = block_pictures.size();
      std::optional<StoredPicture> stored;
      if (view == StoredView::keep) stored = stored_picture_block(body, generic_at, reading.pictures, whole);
      decoded = picture.has_value();
      if (picture) block_pictures.push_back(std::move(*picture));
      if (stored) stored_block_pictures.push_back(std::move(*stored));
      return decoded || stored;
    };
    auto warn_unless_decoded = [&]() {
      if (!decoded) warnings.push_back(warning_of(LibError::of(LibErrorKind::bad_picture), block.header_offset()));
    };
    // A read that describes pictures reads the fields before a picture's data, not the data,
    // unless those fields are longer than what it reads first.
    if (!reading.keeps_bytes() && block.length > kPictureFieldsRead) {
      SONITAG_ASSIGN(Lent head, source.lend(block.body_offset, kPictureFieldsRead));
      if (add_picture(head.bytes(), block.length)) {
        warn_unless_decoded();
        continue;
      }
    }
    SONITAG_ASSIGN(Lent lent, source.lend(block.body_offset, static_cast<size_t>(block.length)));
    add_picture(lent.bytes(), std::nullopt);
    warn_unless_decoded();
  }
  // Pictures of the comment fields come first, then those of the PICTURE blocks.
  size_t field_pictures = comments.pictures().size();
  for (EmbeddedPicture& picture : block_pictures) comments.pictures().push_back(std::move(picture));
  if (view == StoredView::keep) {
    for (StoredPicture& picture : stored_block_pictures) {
      if (picture.generic_picture) *picture.generic_picture += field_pictures;
      comments.stored_view().pictures.push_back(std::move(picture));
    }
  }
  if (!has_comment_block && comments.pictures().empty()) return std::optional<GenericTag>();
  return std::optional(std::move(comments));
}

}  // namespace

Result<FileRead> read(ByteSource& source, const ReadRequest& request) {
  FileRead read;
  // The "fLaC" marker follows a leading ID3v2 tag, when there is one.
  SONITAG_ASSIGN(uint64_t marker, id3v2::leading_tag_end(source));
  if (!request.tags) {
    // Properties alone: blocks that do not walk leave the fields absent.
    SONITAG_ASSIGN(std::optional<StreamLayout> layout, unless_damaged(walk_blocks(source, marker)));
    return properties_alone(read_properties(source, layout ? &*layout : nullptr, request.duration));
  }
  if (marker > 0) SONITAG_TRY(add_leading_id3v2(source, marker, read.tags, request.reading));
  SONITAG_ASSIGN(StreamLayout layout, walk_blocks(source, marker));
  SONITAG_ASSIGN(std::optional<GenericTag> comments, comments_of(source, layout, request.reading));
  if (comments) read.tags.push_back(std::move(*comments));
  read.warnings = std::move(layout.warnings);
  if (request.properties) {
    SONITAG_ASSIGN(read.audio, read_properties(source, &layout, request.duration));
  }
  return read;
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const SaveOptions& options) {
  SONITAG_ASSIGN(uint64_t marker, id3v2::leading_tag_end(file));
  SONITAG_ASSIGN(StreamLayout layout, walk_blocks(file, marker));
  // Without the end of the metadata, the audio could not be told from what goes.
  if (layout.stopped) return fail(*layout.stopped);
  const bool reuse = options.padding == Padding::reuse;

  // Comment and picture blocks go, and so does every PADDING block but a last one (every one when
  // the padding is laid out anew); the new blocks take the place of the first block removed.
  std::vector<OutBlock> blocks;
  std::optional<size_t> insert_at;
  std::optional<BlockRef> old_comments;
  for (size_t i = 0; i < layout.blocks.size(); ++i) {
    const BlockRef& block = layout.blocks[i];
    bool is_last = i + 1 == layout.blocks.size();
    if (block.type == kVorbisComment || block.type == kPicture || (block.type == kPadding && (!is_last || reuse))) {
      if (!insert_at) insert_at = blocks.size();
      if (block.type == kVorbisComment && !old_comments) old_comments = block;
      continue;
    }
    blocks.push_back({block.type, block, {}});
  }

  std::vector<OutBlock> inserted;
  if (reuse) SONITAG_TRY(add_picture_blocks(tag, inserted));
  if (vorbis::has_fields(tag)) {
    std::optional<Lent> old_body;
    if (old_comments) {
      SONITAG_ASSIGN(old_body, file.lend(old_comments->body_offset, static_cast<size_t>(old_comments->length)));
    }
    Bytes vendor = vendor_for(tag, old_body ? std::optional(old_body->bytes()) : std::nullopt);
    std::optional<vorbis::CommentBlock> stored;
    if (options.stored_forms && old_body) stored = vorbis::split_comment_block(old_body->bytes());
    SONITAG_ASSIGN(Bytes body, vorbis::build_comment_block(tag, vendor, vorbis::Pictures::elsewhere,
                                                           stored ? &stored->fields : nullptr));
    inserted.push_back({kVorbisComment, std::nullopt, std::move(body)});
  }
  if (!reuse) SONITAG_TRY(add_picture_blocks(tag, inserted));
  for (const OutBlock& block : inserted) {
    if (block.body.size() > kLargestBlock) return fail(LibError::oversized());
  }
  blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(insert_at.value_or(1)), std::make_move_iterator(inserted.begin()),
                std::make_move_iterator(inserted.end()));
  if (reuse) {
    SONITAG_TRY(add_reused_padding(blocks, layout, file));
  } else if (blocks.back().type != kPadding) {
    blocks.push_back({kPadding, std::nullopt, Bytes(kAddedPadding, 0)});
  }

  Edit edit(file.size());
  edit.add(view_of("fLaC"));
  for (size_t i = 0; i < blocks.size(); ++i) {
    OutBlock& block = blocks[i];
    bool is_last = i + 1 == blocks.size();
    Bytes header;
    ByteWriter writer(header);
    writer.put_u8(static_cast<uint8_t>(block.type | (is_last ? kLastBlockFlag : 0)));
    writer.put_u24_be(static_cast<uint32_t>(block.length()));
    edit.add(header);
    if (block.old) {
      edit.keep(block.old->body_offset, block.old->length);
    } else {
      edit.add(std::move(block.body));
    }
  }
  edit.keep_rest(layout.audio_start);
  return edit;
}

}  // namespace sonitag::flac
