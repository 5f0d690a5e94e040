#include "containers/flac/flac_blocks.h"

#include <algorithm>

namespace sonitag::flac {

namespace {

constexpr size_t kMarkerSize = 4;
constexpr size_t kBlockHeaderSize = 4;
constexpr uint32_t kSmallestStreamInfo = 18;
constexpr uint8_t kInvalidType = 127;
constexpr uint8_t kLastKnownType = 6;  // CUESHEET is 5, PICTURE 6
// How much of a comment block's content is looked at to find its end: more than any block length
// can say, for the blocks whose length overflowed 24 bits.
constexpr uint64_t kContentSearch = 4 * uint64_t{kLargestBlock};

LibError flac_error(std::string description) { return LibError::decode(ContainerKind::flac, std::move(description)); }
LibError invalid_length() { return flac_error("Found a metadata block of an invalid length"); }

struct BlockHeader {
  uint8_t type;
  bool last;
  uint32_t length;
};

// The block headers of one walk. The header a check looks at ahead is the next one the walk
// reads, and is not read twice.
class HeaderReader {
 public:
  explicit HeaderReader(ByteSource& source) : source_(source) {}

  Result<BlockHeader> at(uint64_t offset) {
    if (last_ && last_offset_ == offset) return *last_;
    SONITAG_ASSIGN(Bytes bytes, source_.read_exact(offset, kBlockHeaderSize));
    ByteReader reader(bytes);
    uint8_t flags_and_type = *reader.read_u8();
    last_ = BlockHeader{static_cast<uint8_t>(flags_and_type & 0x7F), (flags_and_type & kLastBlockFlag) != 0,
                        *reader.read_u24_be()};
    last_offset_ = offset;
    return *last_;
  }

 private:
  ByteSource& source_;
  std::optional<BlockHeader> last_;
  uint64_t last_offset_ = 0;
};

// How sure a guess of where a block ends must be.
enum class Proof {
  sure,      // a block header of a known type whose block fits the file, or an audio frame's sync
  possible,  // a header of any type but STREAMINFO and the invalid one, or anything after the last block
};

// Whether a block ending at `at` is followed by what must follow it.
Result<bool> followed_well(ByteSource& source, HeaderReader& headers, uint64_t at, bool last, Proof proof) {
  if (at > source.size()) return false;
  if (at == source.size()) return true;
  if (last) {
    if (proof == Proof::possible) return true;
    SONITAG_ASSIGN(Bytes sync, source.read_at(at, 2));
    return sync.size() == 2 && sync[0] == 0xFF && (sync[1] & 0xFE) == 0xF8;
  }
  // A header cut by the end of the file is the next block's fault, not this one's.
  if (source.size() - at < kBlockHeaderSize) return proof == Proof::possible;
  SONITAG_ASSIGN(BlockHeader next, headers.at(at));
  if (proof == Proof::possible) return next.type != kStreamInfo && next.type != kInvalidType;
  return next.type != kStreamInfo && next.type <= kLastKnownType && next.length <= source.size() - at - kBlockHeaderSize;
}

// Where the content of a comment block ends: vendor string, field count and fields.
Result<std::optional<uint64_t>> comment_content_end(ByteSource& source, uint64_t body) {
  SONITAG_ASSIGN(Lent lent, source.lend(body, static_cast<size_t>(std::min(source.size() - body, kContentSearch))));
  ByteReader reader(lent.bytes());
  auto vendor_length = reader.read_u32_le();
  if (!vendor_length || !reader.skip(*vendor_length)) return std::optional<uint64_t>();
  auto count = reader.read_u32_le();
  if (!count) return std::optional<uint64_t>();
  for (uint32_t i = 0; i < *count; ++i) {
    auto length = reader.read_u32_le();
    if (!length || !reader.skip(*length)) return std::optional<uint64_t>();
  }
  return std::optional<uint64_t>(body + reader.position());
}

// Where the content of a picture block ends: eight fields before the data, and the data.
Result<std::optional<uint64_t>> picture_content_end(ByteSource& source, uint64_t body) {
  uint64_t at = body + 4;  // the picture type
  for (uint64_t fixed_after : {0, 16}) {  // the MIME text; the description, then the four sizes
    SONITAG_ASSIGN(Bytes field, source.read_at(at, 4));
    auto length = ByteReader(field).read_u32_be();
    if (!length) return std::optional<uint64_t>();
    at += 4 + uint64_t{*length} + fixed_after;
  }
  SONITAG_ASSIGN(Bytes field, source.read_at(at, 4));
  auto data_length = ByteReader(field).read_u32_be();
  if (!data_length) return std::optional<uint64_t>();
  return std::optional<uint64_t>(at + 4 + *data_length);
}

Result<std::optional<uint64_t>> content_end(ByteSource& source, const BlockRef& block) {
  if (block.type == kVorbisComment) return comment_content_end(source, block.body_offset);
  if (block.type == kPicture) return picture_content_end(source, block.body_offset);
  return std::optional<uint64_t>();
}

// Where a block after STREAMINFO ends, by the rules of walk_blocks, or nothing when it cannot be
// told. A block whose content decides gets a warning.
Result<std::optional<uint64_t>> block_end(ByteSource& source, HeaderReader& headers, const BlockRef& block, bool last,
                                          ReadWarnings& warnings) {
  const uint64_t declared = block.body_offset + block.length;
  SONITAG_ASSIGN(bool declared_sure, followed_well(source, headers, declared, last, Proof::sure));
  if (declared_sure) return std::optional(declared);
  SONITAG_ASSIGN(std::optional<uint64_t> content, content_end(source, block));
  if (content && *content != declared) {
    SONITAG_ASSIGN(bool content_sure, followed_well(source, headers, *content, last, Proof::sure));
    if (content_sure) {
      warnings.push_back(warning_of(flac_error("Found a metadata block whose length disagrees with its content"),
                                    block.header_offset()));
      return content;
    }
  }
  SONITAG_ASSIGN(bool declared_possible, followed_well(source, headers, declared, last, Proof::possible));
  if (declared_possible) return std::optional(declared);
  return std::optional<uint64_t>();
}

}  // namespace

Result<StreamLayout> walk_blocks(ByteSource& source, uint64_t marker) {
  SONITAG_ASSIGN(Bytes marker_bytes, source.read_at(marker, kMarkerSize));
  if (!starts_with(marker_bytes, "fLaC")) return fail(flac_error("File missing \"fLaC\" stream marker"));

  StreamLayout layout;
  HeaderReader headers(source);
  uint64_t position = marker + kMarkerSize;
  if (position >= source.size()) return fail(flac_error("File missing mandatory STREAMINFO block"));
  // STREAMINFO is the stream's header: the stream is nothing without it.
  SONITAG_ASSIGN(BlockHeader info, headers.at(position));
  if (info.type != kStreamInfo) return fail(flac_error("File missing mandatory STREAMINFO block"));
  if (info.length < kSmallestStreamInfo) return fail(flac_error("File has an invalid STREAMINFO block size (< 18)"));
  BlockRef info_block{kStreamInfo, position + kBlockHeaderSize, info.length};
  if (info.length > source.size() - info_block.body_offset) return fail(LibError::io(IoError::unexpected_eof()));
  layout.blocks.push_back(info_block);
  position = info_block.body_offset + info.length;
  bool last = info.last;

  auto stop = [&](LibError why) {
    layout.warnings.push_back(warning_of(why, position));
    layout.stopped = std::move(why);
  };
  // STREAMINFO keeps its length, but what follows it must be able to be a block, as after any
  // other: past a header of the invalid type or a second STREAMINFO, where the audio begins is a
  // guess, and the new blocks of a save, put in front of that header, would make a stream whose
  // walk stops there.
  SONITAG_ASSIGN(bool info_followed, followed_well(source, headers, position, last, Proof::possible));
  if (!info_followed) stop(invalid_length());
  while (!layout.stopped && !last && position < source.size()) {
    if (source.size() - position < kBlockHeaderSize) {
      stop(LibError::io(IoError::unexpected_eof()));
      break;
    }
    SONITAG_ASSIGN(BlockHeader header, headers.at(position));
    BlockRef block{header.type, position + kBlockHeaderSize, header.length};
    SONITAG_ASSIGN(std::optional<uint64_t> end, block_end(source, headers, block, header.last, layout.warnings));
    if (!end) {
      bool past_file = block.length > source.size() - block.body_offset;
      stop(past_file ? LibError::io(IoError::unexpected_eof()) : invalid_length());
      break;
    }
    block.length = *end - block.body_offset;
    layout.blocks.push_back(block);
    position = *end;
    last = header.last;
  }
  layout.audio_start = position;
  return layout;
}

}  // namespace sonitag::flac
