#include "containers/id3v2/frame_walk.h"

#include <optional>

#include "containers/id3v2/frame_decoding.h"
#include "containers/id3v2/frame_ids.h"

namespace sonitag::id3v2 {

namespace {

namespace v23_flag {
inline constexpr uint8_t compression = 0x80;
inline constexpr uint8_t encryption = 0x40;
inline constexpr uint8_t grouping = 0x20;
}  // namespace v23_flag

namespace v24_flag {
inline constexpr uint8_t grouping = 0x40;
inline constexpr uint8_t compression = 0x08;
inline constexpr uint8_t encryption = 0x04;
inline constexpr uint8_t unsynchronisation = 0x02;
inline constexpr uint8_t data_length = 0x01;
}  // namespace v24_flag

LibError frame_too_short() { return LibError::id3v2("Frame isn't long enough to extract the necessary information"); }

Result<ByteView> skip_extended_header(const TagHeader& header, ByteView frames) {
  if (!header.has_extended_header()) return frames;
  LibError bad_size = LibError::id3v2("Found an extended header with an invalid size");
  ByteReader reader(frames);
  if (header.major == 3) {
    // Version 2.3 counts the bytes after the size field.
    auto size = reader.read_u32_be();
    if (!size || *size < 6 || *size > reader.remaining()) return fail(bad_size);
    return frames.subspan(4 + *size);
  }
  // Version 2.4 counts the whole extended header, size field included.
  auto size = reader.read_synchsafe();
  if (!size || *size < 6 || *size > frames.size()) return fail(bad_size);
  return frames.subspan(*size);
}

// The layout of a frame header in a tag of one version.
struct HeaderLayout {
  size_t id_size;
  size_t size;
};

HeaderLayout header_layout(uint8_t major) { return major == 2 ? HeaderLayout{3, 6} : HeaderLayout{4, kHeaderSize}; }

// True when a frame ending at `next` is followed by the end of the tag, padding or the header of
// another frame.
bool ends_well(ByteView frames, uint64_t next, HeaderLayout layout = header_layout(4)) {
  if (next == frames.size()) return true;
  if (next > frames.size()) return false;
  if (frames[next] == 0) return true;
  return frames.size() - next >= layout.size &&
         is_frame_id(text_of(frames.subspan(next, layout.id_size)), layout.id_size);
}

// The size of the version 2.4 frame whose header starts at `pos`. Some writers store plain 32-bit
// sizes in version 2.4 tags; the plain reading wins when only it leads to a sensible next frame.
std::optional<uint32_t> v24_frame_size(ByteView frames, size_t pos) {
  ByteReader synchsafe_reader(frames.subspan(pos + 4, 4));
  ByteReader plain_reader(frames.subspan(pos + 4, 4));
  std::optional<uint32_t> synchsafe = synchsafe_reader.read_synchsafe();
  uint32_t plain = *plain_reader.read_u32_be();
  uint64_t data_start = pos + kHeaderSize;
  if (synchsafe && ends_well(frames, data_start + *synchsafe)) return synchsafe;
  if (ends_well(frames, data_start + plain)) return plain;
  return synchsafe ? synchsafe : plain;
}

class FrameDecoder {
 public:
  FrameDecoder(const TagHeader& header, FrameSet& set) : header_(header), set_(set) {}

  // The content of a frame, or nothing for an encrypted frame, which cannot be decoded.
  Result<std::optional<ByteView>> decode(ByteView data, uint8_t format_flags) {
    if (header_.major == 3) return decode_v23(data, format_flags);
    if (header_.major == 4) return decode_v24(data, format_flags);
    return std::optional(data);
  }

 private:
  Result<std::optional<ByteView>> decode_v23(ByteView data, uint8_t flags) {
    ByteReader reader(data);
    std::optional<uint32_t> inflated_size;
    if (flags & v23_flag::compression) {
      inflated_size = reader.read_u32_be();
      if (!inflated_size) return fail(frame_too_short());
    }
    if ((flags & v23_flag::encryption) && !reader.skip(1)) return fail(frame_too_short());
    if ((flags & v23_flag::grouping) && !reader.skip(1)) return fail(frame_too_short());
    if (flags & v23_flag::encryption) return std::optional<ByteView>();
    if (!inflated_size) return std::optional(reader.rest());
    return inflate(reader.rest(), *inflated_size);
  }

  Result<std::optional<ByteView>> decode_v24(ByteView data, uint8_t flags) {
    // Unsynchronisation covers everything after the frame header, the extra bytes included.
    if (header_.unsynchronised() || (flags & v24_flag::unsynchronisation))
      data = set_.storage.emplace_back(undo_unsynchronisation(data));
    ByteReader reader(data);
    if ((flags & v24_flag::grouping) && !reader.skip(1)) return fail(frame_too_short());
    if ((flags & v24_flag::encryption) && !reader.skip(1)) return fail(frame_too_short());
    if ((flags & v24_flag::encryption) && !(flags & v24_flag::data_length))
      return fail(LibError::id3v2("Encountered an encrypted frame without a data length indicator"));
    std::optional<uint32_t> data_length;
    if (flags & v24_flag::data_length) {
      if (reader.remaining() < 4) return fail(frame_too_short());
      ByteReader copy(reader.rest());
      data_length = copy.read_synchsafe();
      if (!data_length) data_length = reader.read_u32_be();
      else reader.skip(4);
    }
    if (flags & v24_flag::encryption) return std::optional<ByteView>();
    if (!(flags & v24_flag::compression)) return std::optional(reader.rest());
    return inflate(reader.rest(), data_length.value_or(static_cast<uint32_t>(budget_)));
  }

  // All inflated frames together stay below what one tag can hold.
  Result<std::optional<ByteView>> inflate(ByteView compressed, uint64_t declared) {
    if (declared > budget_) return fail(LibError::oversized());
    SONITAG_ASSIGN(Bytes inflated, inflate_frame(compressed, static_cast<size_t>(declared)));
    budget_ -= inflated.size();
    return std::optional<ByteView>(set_.storage.emplace_back(std::move(inflated)));
  }

  const TagHeader& header_;
  FrameSet& set_;
  uint64_t budget_ = kSynchsafeLimit;
};

std::string hex_of(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace

Result<FrameSet> read_frames(const TagHeader& header, ByteView body, TagReading reading) {
  const StoredView view = reading.view;
  FrameSet set;
  set.major = header.major;
  set.pictures = reading.pictures;
  ByteView frames = body;
  // Versions 2.2 and 2.3 unsynchronise the whole tag; version 2.4 does it frame by frame.
  if (header.major <= 3 && header.unsynchronised()) frames = set.storage.emplace_back(undo_unsynchronisation(body));
  const bool as_stored = frames.data() == body.data();
  SONITAG_ASSIGN(frames, skip_extended_header(header, frames));
  auto offset_of = [&](size_t pos) -> uint64_t {
    return as_stored ? kHeaderSize + static_cast<uint64_t>(frames.data() - body.data()) + pos : 0;
  };

  const HeaderLayout layout = header_layout(header.major);
  FrameDecoder decoder(header, set);
  size_t pos = 0;
  while (frames.size() - pos >= layout.size && frames[pos] != 0) {
    ByteReader reader(frames.subspan(pos));
    std::string_view id = text_of(*reader.take(layout.id_size));
    std::optional<uint32_t> size;
    uint8_t format_flags = 0;
    if (header.major == 2) {
      size = reader.read_u24_be();
    } else {
      size = header.major == 4 ? v24_frame_size(frames, pos) : reader.read_u32_be();
      reader = ByteReader(frames.subspan(pos + 8));
      reader.skip(1);  // status flags: nothing to undo
      format_flags = *reader.read_u8();
    }
    const uint64_t at = offset_of(pos);
    auto skipped = [&](const LibError& why) { set.warnings.push_back(warning_of(why, at)); };
    const uint64_t next = pos + layout.size + uint64_t{*size};
    if (!is_frame_id(id, layout.id_size)) {
      skipped(LibError::id3v2("Failed to parse a frame ID: 0x" + hex_of(id)));
      // Junk whose size leads to no frame is no frame header at all: what follows is padding.
      if (!ends_well(frames, next, layout)) break;
      pos = static_cast<size_t>(next);
      continue;
    }
    // Nothing says where a frame that runs past the tag ends, nor where a next one would begin.
    if (*size > reader.remaining()) {
      skipped(LibError::id3v2(LibError::of(LibErrorKind::bad_item_size).text()));
      break;
    }
    ByteView data = *reader.take(*size);
    pos = static_cast<size_t>(next);
    if (*size == 0) {
      skipped(LibError::id3v2("Frame `" + std::string(id) + "` is empty"));
      continue;
    }

    std::optional<std::string> upgraded = upgraded_frame_id(id, header.major);
    // A frame without a version 2.4 form is kept for the stored view alone, and only when it has
    // nothing to inflate or decrypt.
    if (!upgraded && (view == StoredView::skip || format_flags != 0)) continue;
    auto content = decoder.decode(data, format_flags);
    if (!content.ok()) {
      skipped(content.error());
      continue;
    }
    if (!*content) {
      skipped(LibError::id3v2("Frame `" + std::string(id) + "` is encrypted"));
      continue;
    }
    set.frames.push_back({upgraded.value_or(std::string()), std::string(id), **content, at});
  }
  return set;
}

}  // namespace sonitag::id3v2
