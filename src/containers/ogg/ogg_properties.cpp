// Vorbis, Opus and Speex in Ogg: the identification packet gives the rate and channels (and Opus
// its pre-skip); the granule position of the stream's last page gives its length. That page is
// looked for in a window at the end of the file, and only there: a stream whose last page is not
// in the last 64 KiB has no duration. For an exact duration, a file that is not one stream ending
// with its last page (chained streams, several streams at once, a last page cut off) has every
// page header read: each link of a chain is timed by the granule positions of its first stream of
// the codec, and the links are summed.
#include "containers/ogg/ogg_file.h"

#include <algorithm>

#include "containers/ogg/ogg_headers.h"
#include "containers/property_support.h"

namespace sonitag::ogg {

namespace {

// Most last pages are found in the first window; a page is at most 65307 bytes.
constexpr size_t kEndWindows[] = {8 * 1024, 64 * 1024};

struct LastPage {
  uint64_t granule = 0;
  uint64_t end = 0;  // in the file
  // The page says the stream ends there, and no stream begins after it: its granule position is
  // the length of the file's audio, not of one link of a chain.
  bool ends_the_audio = false;
};

// The last complete page of the stream in `window`, which starts at `window_at` of the file: its
// checksum must hold, so that audio bytes that happen to read "OggS" are not taken for one.
Result<std::optional<LastPage>> last_page_in(ByteView window, uint64_t window_at, uint32_t serial) {
  SpanSource bytes(window);
  bool link_after = false;
  for (size_t end = window.size(); end > 0; --end) {
    size_t i = end - 1;
    if (!equals_at(window, i, "OggS")) continue;
    auto page = ogg::read_page_header(bytes, i);
    if (!page.ok() || page->end() > window.size()) continue;
    if (!ogg::has_valid_checksum(window.subspan(i, static_cast<size_t>(page->end() - i)))) continue;
    if (page->serial != serial || page->granule == ogg::kNoPacketEnds) {
      link_after = link_after || (page->flags & kFirstPageOfStream);
      continue;
    }
    bool ends = (page->flags & kLastPageOfStream) && !link_after;
    return std::optional(LastPage{page->granule, window_at + page->end(), ends});
  }
  return std::optional<LastPage>();
}

Result<std::optional<LastPage>> find_last_page(ByteSource& source, uint64_t not_before, uint32_t serial) {
  // Each window grows the one before it towards the start: only the bytes in front are read.
  Bytes window;
  uint64_t at = source.size();
  for (size_t window_size : kEndWindows) {
    uint64_t start = source.size() - std::min<uint64_t>(source.size() - not_before, window_size);
    if (start >= at) break;
    SONITAG_ASSIGN(Bytes front, source.read_at(start, static_cast<size_t>(at - start)));
    front.insert(front.end(), window.begin(), window.end());
    window = std::move(front);
    at = start;
    SONITAG_ASSIGN(std::optional<LastPage> page, last_page_in(window, at, serial));
    if (page) return page;
  }
  return std::optional<LastPage>();
}

// The bytes of the identification packet a stream's first page begins with that its fields need.
constexpr size_t kIdentificationRead = 128;

// A link of a chain: the streams whose first pages begin it, timed by the first of the codec.
struct Link {
  std::optional<uint32_t> timed;  // the serial number of the stream that times it
  Identification identification;
  std::optional<uint64_t> granule;  // of its last page that ends a packet
};

struct Scan {
  double duration_ms = 0;
  uint64_t end = 0;  // where the last page read ends
  bool complete = false;  // every page to the end of the file was read
};

// Every page header from the start of the file: where a first page of a stream follows a page
// that is no first page, a new link of the chain begins.
Result<Scan> scan_links(ByteSource& source, const Codec& codec) {
  std::vector<Link> links;
  bool in_first_pages = false;
  Scan scan;
  uint64_t position = 0;
  while (position < source.size()) {
    auto page = read_page_header(source, position);
    if (!page.ok()) {
      if (is_read_failure(page.error())) return fail(std::move(page).error());
      break;  // damaged or cut off: timed as far as it reads
    }
    const bool first = page->flags & kFirstPageOfStream;
    if (first && !in_first_pages) links.emplace_back();
    in_first_pages = first;
    if (!links.empty()) {
      Link& link = links.back();
      if (first && !link.timed && page->body_size > 0) {
        SONITAG_ASSIGN(Lent packet, source.lend(page->body_offset(),
                                                 static_cast<size_t>(std::min<uint64_t>(page->body_size, kIdentificationRead))));
        std::optional<Identification> id;
        if (starts_with(packet.bytes(), codec.identification)) id = codec.read_identification(packet.bytes());
        if (id && id->sample_rate != 0) {
          link.timed = page->serial;
          link.identification = *id;
        }
      }
      if (link.timed == page->serial && page->granule != kNoPacketEnds) link.granule = page->granule;
    }
    position = page->end();
    scan.end = position;
  }
  scan.complete = position == source.size();
  for (const Link& link : links) {
    if (!link.timed || !link.granule || *link.granule < link.identification.pre_skip) continue;
    scan.duration_ms += static_cast<double>(*link.granule - link.identification.pre_skip) * 1000.0 / link.identification.sample_rate;
  }
  return scan;
}

Status fill_ogg(ByteSource& source, const Codec& codec, const HeaderScan* scanned, DurationScan duration,
                AudioProperties& audio) {
  audio.codec = codec.name;
  if (scanned == nullptr) return {};
  const HeaderScan& scan = *scanned;
  if (scan.packets.size() < 2) return {};
  ByteView packet = scan.packets.front().data.bytes();
  if (!starts_with(packet, codec.identification)) return {};
  std::optional<Identification> id = codec.read_identification(packet);
  if (!id || id->sample_rate == 0 || id->channels == 0) return {};
  audio.sample_rate = id->sample_rate;
  audio.channels = id->channels;

  uint64_t headers_end = scan.pages[scan.packets[1].last_page].end();
  SONITAG_ASSIGN(std::optional<LastPage> last, find_last_page(source, headers_end, scan.serial));
  // The stream's last page, ending the audio: its granule position is the length. Anything else (a
  // chain, a page that says nothing of the end) is scanned where an exact duration is asked for.
  if (duration == DurationScan::exact && !(last && last->ends_the_audio)) {
    SONITAG_ASSIGN(Scan links, scan_links(source, codec));
    if (links.duration_ms <= 0) return {};
    audio.duration_ms = links.duration_ms;
    audio.duration_exact = links.complete;
    if (id->nominal_bitrate > 0) {
      audio.bitrate = static_cast<uint32_t>(id->nominal_bitrate);
    } else if (links.end > headers_end) {
      audio.bitrate = average_bitrate(links.end - headers_end, audio.duration_ms);
    }
    return {};
  }
  if (!last || last->granule < id->pre_skip) return {};
  set_duration(audio, last->granule - id->pre_skip, id->sample_rate);
  audio.duration_exact = last->ends_the_audio;
  if (id->nominal_bitrate > 0) {
    audio.bitrate = static_cast<uint32_t>(id->nominal_bitrate);
  } else if (last->end > headers_end) {
    audio.bitrate = average_bitrate(last->end - headers_end, audio.duration_ms);
  }
  return {};
}

}  // namespace

std::optional<Identification> read_vorbis_identification(ByteView packet) {
  ByteReader reader(packet);
  if (!reader.skip(7 + 4)) return std::nullopt;
  auto channels = reader.read_u8();
  auto rate = reader.read_u32_le();
  reader.skip(4);
  auto nominal = reader.read_u32_le();
  if (!channels || !rate) return std::nullopt;
  return Identification{*rate, *channels, 0, static_cast<int32_t>(nominal.value_or(0))};
}

std::optional<Identification> read_opus_identification(ByteView packet) {
  // Opus always decodes at 48 kHz; the rate in the header is only that of the encoder's input.
  constexpr uint32_t kOpusRate = 48000;
  ByteReader reader(packet);
  if (!reader.skip(8 + 1)) return std::nullopt;
  auto channels = reader.read_u8();
  auto pre_skip = reader.read_u16_le();
  if (!channels || !pre_skip) return std::nullopt;
  return Identification{kOpusRate, *channels, *pre_skip, 0};
}

std::optional<Identification> read_speex_identification(ByteView packet) {
  ByteReader reader(packet);
  if (!reader.skip(8 + 20 + 4 + 4)) return std::nullopt;
  auto rate = reader.read_u32_le();
  // A header cut inside the skipped fields must not give later bytes as the channel count.
  if (!rate || !reader.skip(4 + 4)) return std::nullopt;
  auto channels = reader.read_u32_le();
  auto bitrate = reader.read_u32_le();
  if (!channels) return std::nullopt;
  return Identification{*rate, *channels, 0, static_cast<int32_t>(bitrate.value_or(0))};
}

Result<AudioProperties> read_properties(ByteSource& source, const Codec& codec, const HeaderScan* scan, DurationScan duration) {
  return filled([&](AudioProperties& audio) { return fill_ogg(source, codec, scan, duration, audio); });
}

}  // namespace sonitag::ogg
