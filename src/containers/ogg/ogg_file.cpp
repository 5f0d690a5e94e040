#include "containers/ogg/ogg_file.h"

#include <algorithm>

#include "containers/ogg/ogg_headers.h"
#include "containers/ogg/ogg_paging.h"
#include "containers/property_support.h"
#include "containers/vorbis/vorbis_comments.h"

namespace sonitag::ogg {

namespace {

// The comment block of a comment packet: what follows the codec's signature.
Result<ByteView> comment_block_bytes(ByteView packet, const Codec& codec) {
  std::string_view signature = codec.comment_signature;
  // Speex has no signature to test (and an empty packet has no bytes to compare).
  if (!signature.empty() && !starts_with(packet, signature)) {
    return fail(LibError::decode(codec.kind, "File missing magic signature"));
  }
  return packet.subspan(signature.size());
}

// The first packet must be the codec's identification packet. When damaged lacing puts the
// packet boundaries elsewhere, the second packet is not the comment packet either, and a save
// would overwrite whatever it is.
Status check_identification_packet(ByteView packet, const Codec& codec) {
  if (!starts_with(packet, codec.identification)) {
    return fail(LibError::decode(std::nullopt, "OGG: Expected identification packet"));
  }
  return {};
}

// Opus keeps the data after the comments when its first bit is set; with the bit clear it is
// padding.
bool keeps_extra_data(const vorbis::CommentBlock& old, const Codec& codec) {
  return codec.keeps_extra_data && !old.rest.empty() && (old.rest[0] & 1);
}

// The new comment packet. Under Padding::reuse, an Opus packet that keeps no extra data takes
// zero padding after the comments, which fills the old packet's length where the comments fit
// in it, so that the pages keep their layout; a Vorbis or Speex packet has no place for padding.
Result<Bytes> new_comment_packet(const GenericTag& tag, const vorbis::CommentBlock& old, const Codec& codec,
                                 size_t old_size, uint64_t audio_size, const SaveOptions& options) {
  Bytes packet(codec.comment_signature.begin(), codec.comment_signature.end());
  const auto pictures = options.padding == Padding::reuse ? vorbis::Pictures::as_first_fields : vorbis::Pictures::as_fields;
  SONITAG_ASSIGN(Bytes block, vorbis::build_comment_block(tag, old.vendor, pictures, options.stored_forms ? &old.fields : nullptr));
  packet.insert(packet.end(), block.begin(), block.end());
  if (codec.framing_bit) packet.push_back(1);
  if (keeps_extra_data(old, codec)) {
    packet.insert(packet.end(), old.rest.begin(), old.rest.end());
  } else if (codec.keeps_extra_data && options.padding == Padding::reuse) {
    packet.resize(packet.size() + static_cast<size_t>(padding_to_reuse(old_size, packet.size(), audio_size)), 0);
  }
  return packet;
}

// Where the next capture pattern starts after `from`, or the end of the source.
Result<uint64_t> next_capture(ByteSource& source, uint64_t from) {
  constexpr std::string_view capture = "OggS";
  constexpr size_t kPart = 64 * 1024;
  for (uint64_t at = from; at < source.size(); at += kPart - (capture.size() - 1)) {
    SONITAG_ASSIGN(Bytes part, source.read_at(at, kPart));
    auto found = std::search(part.begin(), part.end(), capture.begin(), capture.end());
    if (found != part.end()) return at + static_cast<uint64_t>(found - part.begin());
    if (part.size() < kPart) break;
  }
  return source.size();
}

// Keeps the pages after the rebuilt header pages: those of the stream get their sequence numbers
// moved by `shift` and their checksums again, up to the stream's last page; everything else, and
// bytes that are no valid page, stay as they are.
Status keep_renumbered(ByteSource& source, uint64_t position, uint32_t serial, uint32_t shift, Edit& edit) {
  // A renumbered page differs in its sequence number and its checksum.
  constexpr size_t kChangedBytes = kChecksumAt + 4 - kSequenceAt;
  Bytes page_copy;
  while (shift != 0 && position < source.size()) {
    auto page = read_page_header(source, position);
    bool valid = page.ok();
    if (valid) {
      SONITAG_ASSIGN(Lent page_bytes, source.lend(position, static_cast<size_t>(page->end() - position)));
      ByteView bytes = page_bytes.bytes();
      valid = has_valid_checksum(bytes);
      if (valid) page_copy.assign(bytes.begin(), bytes.end());
    }
    if (!valid) {
      // Resynchronise on the next capture pattern.
      SONITAG_ASSIGN(uint64_t next, next_capture(source, position + 1));
      edit.keep(position, next - position);
      position = next;
      continue;
    }
    if (page->serial != serial) {
      edit.keep(position, page->end() - position);
      position = page->end();
      continue;
    }
    renumber_page(page_copy, static_cast<uint32_t>(uint64_t{page->sequence} + shift));
    edit.keep(position, kSequenceAt);
    edit.add(ByteView(page_copy).subspan(kSequenceAt, kChangedBytes));
    edit.keep(position + kSequenceAt + kChangedBytes, page->end() - position - kSequenceAt - kChangedBytes);
    position = page->end();
    if (page->flags & kLastPageOfStream) break;
  }
  edit.keep_rest(position);
  return {};
}

}  // namespace

Result<FileRead> read(ByteSource& source, const Codec& codec, const ReadRequest& request) {
  FileRead read;
  auto scan = scan_headers(source, ScanUntil::comment_packet, codec.identification);
  if (!request.tags) {
    // Properties alone: headers that do not scan leave the fields absent.
    SONITAG_ASSIGN(std::optional<HeaderScan> scanned, unless_damaged(std::move(scan)));
    return properties_alone(read_properties(source, codec, scanned ? &*scanned : nullptr, request.duration));
  }
  if (!scan.ok()) return fail(std::move(scan).error());
  if (request.properties) {
    SONITAG_ASSIGN(read.audio, read_properties(source, codec, &*scan, request.duration));
  }
  // A stream whose packets are not the codec's headers, or whose second packet lacks the comment
  // signature, holds no comments; saving will refuse it.
  if (!check_identification_packet(scan->packets[0].data.bytes(), codec).ok()) return read;
  auto block_bytes = comment_block_bytes(scan->packets[1].data.bytes(), codec);
  if (!block_bytes.ok()) return read;
  GenericTag tag(TagFormat::vorbis_comments);
  // A comment block whose vendor string runs past its end yields no fields.
  vorbis::add_block(*block_bytes, tag, request.reading, {scan->pages[scan->packets[1].first_page].offset, false});
  read.tags.push_back(std::move(tag));
  return read;
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, const Codec& codec, const SaveOptions& options) {
  SONITAG_ASSIGN(HeaderScan scan, scan_headers(file, ScanUntil::clean_page_end, codec.identification));
  SONITAG_TRY(check_identification_packet(scan.packets[0].data.bytes(), codec));
  SONITAG_ASSIGN(ByteView block_bytes, comment_block_bytes(scan.packets[1].data.bytes(), codec));
  auto old_block = vorbis::split_comment_block(block_bytes);
  if (!old_block) return fail(LibError::decode(std::nullopt, "OGG: File has an invalid vendor string"));
  SONITAG_ASSIGN(Bytes comment_packet, new_comment_packet(tag, *old_block, codec, scan.packets[1].data.bytes().size(),
                                                          file.size(), options));

  // The rebuilt pages start with the comment packet's first page, or with the identification
  // packet's when the two share a page. Packets after the comment packet follow it on its pages.
  bool shares_page = scan.packets[0].last_page == scan.packets[1].first_page;
  size_t first_packet = shares_page ? 0 : 1;
  std::vector<PagedPacket> packets;
  for (size_t i = first_packet; i < scan.packets.size(); ++i) {
    packets.push_back({i == 1 ? ByteView(comment_packet) : ByteView(scan.packets[i].data.bytes()), i <= 1});
  }
  size_t first_page = scan.packets[first_packet].first_page;
  const PageHeader& region_start = scan.pages[first_page];
  const PageHeader& region_end = scan.pages.back();
  PagingPlan plan{scan.serial, region_start.sequence, (region_start.flags & kFirstPageOfStream) != 0,
                  (region_end.flags & kLastPageOfStream) != 0, region_end.granule};
  std::vector<Bytes> new_pages = paginate(packets, plan);

  Edit edit(file.size());
  edit.keep(0, region_start.offset);
  for (Bytes& page : new_pages) edit.add(std::move(page));
  // Pages of other streams between the rebuilt ones keep their order, after them.
  uint32_t old_page_count = 0;
  for (size_t i = first_page; i < scan.pages.size(); ++i) {
    const PageHeader& page = scan.pages[i];
    if (page.serial == scan.serial) {
      ++old_page_count;
    } else {
      edit.keep(page.offset, page.end() - page.offset);
    }
  }
  // Page numbers count modulo 2^32, so a stream that lost pages moves its numbers down by wrapping.
  uint32_t shift = static_cast<uint32_t>(static_cast<int64_t>(new_pages.size()) - static_cast<int64_t>(old_page_count));
  if (plan.last_of_stream) shift = 0;
  SONITAG_TRY(keep_renumbered(file, region_end.end(), scan.serial, shift, edit));
  return edit;
}

}  // namespace sonitag::ogg
