// MP4: the first sound track ("hdlr" soun) of the "moov" atom the tags' read found. Its "stsd" sample entry names the codec and gives the
// channels and rate, refined by the "esds" descriptors (AAC) or the "alac" cookie; the duration is
// the track's in the movie ("tkhd", which counts the edits), else its media's ("mdhd"), else that of
// a fragmented movie ("mehd"); the bitrate is of the sample sizes in "stsz" over the media's
// duration, else the one "esds" or the "alac" cookie gives.
#include "containers/mp4/mp4_file.h"

#include <algorithm>
#include <initializer_list>

#include "containers/mp4/atom.h"
#include "containers/property_support.h"

namespace sonitag::mp4 {

namespace {

using mp4::Atom;
using mp4::fourcc;

// Enough of a sample description for its fields and the atoms in it.
constexpr size_t kLargestDescription = 4096;
// The sample sizes are summed a piece at a time, from tables of up to 4 Mi samples (a day of AAC
// at 48 kHz); a larger one is left for the bitrate the sample entry declares.
constexpr size_t kSizesPiece = 64 * 1024;
constexpr uint32_t kMostSummedSizes = 4u << 20;

Result<Bytes> body_of(ByteSource& source, const Atom& atom, size_t most) {
  return source.read_at(atom.body_offset(), static_cast<size_t>(std::min<uint64_t>(atom.body_size(), most)));
}

Result<std::optional<Atom>> find_path(ByteSource& source, Atom parent, std::initializer_list<const char*> path) {
  for (const char* id : path) {
    SONITAG_ASSIGN(std::optional<Atom> child, mp4::find_child(source, parent, fourcc(id)));
    if (!child) return std::optional<Atom>();
    parent = *child;
  }
  return std::optional(parent);
}

// A version 0 or 1 full atom's timescale and duration, after the creation and change times.
struct Timing {
  uint32_t timescale = 0;
  uint64_t duration = 0;
};

std::optional<Timing> read_timing(ByteView body) {
  ByteReader reader(body);
  auto version = reader.read_u8();
  if (!version || !reader.skip(3)) return std::nullopt;
  std::optional<uint32_t> timescale;
  std::optional<uint64_t> duration;
  if (*version == 1) {
    reader.skip(16);
    timescale = reader.read_u32_be();
    duration = reader.read_u64_be();
  } else {
    reader.skip(8);
    timescale = reader.read_u32_be();
    auto duration32 = reader.read_u32_be();
    // All ones: not known.
    if (duration32 && *duration32 != UINT32_MAX) duration = *duration32;
  }
  if (!timescale) return std::nullopt;
  return Timing{*timescale, duration.value_or(0)};
}

// "tkhd": the track's duration in the movie's timescale.
std::optional<uint64_t> read_track_duration(ByteView body) {
  ByteReader reader(body);
  auto version = reader.read_u8();
  if (!version || !reader.skip(3)) return std::nullopt;
  if (*version == 1) {
    if (!reader.skip(8 + 8 + 4 + 4)) return std::nullopt;
    return reader.read_u64_be();
  }
  if (!reader.skip(4 + 4 + 4 + 4)) return std::nullopt;
  auto duration = reader.read_u32_be();
  if (!duration || *duration == UINT32_MAX) return std::nullopt;
  return *duration;
}

// The length of an MPEG-4 descriptor: up to four bytes of seven bits.
std::optional<uint32_t> read_descriptor_length(ByteReader& reader) {
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    auto byte = reader.read_u8();
    if (!byte) return std::nullopt;
    length = (length << 7) | (*byte & 0x7F);
    if (!(*byte & 0x80)) return length;
  }
  return length;
}

struct EsDescription {
  uint8_t object_type = 0;
  uint32_t average_bitrate = 0;
  uint32_t sample_rate = 0;  // of the AudioSpecificConfig
  uint32_t channels = 0;
};

class BitReader {
 public:
  explicit BitReader(ByteView bytes) : bytes_(bytes) {}
  std::optional<uint32_t> read(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
      if (position_ >= bytes_.size() * 8) return std::nullopt;
      value = (value << 1) | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
      ++position_;
    }
    return value;
  }

 private:
  ByteView bytes_;
  size_t position_ = 0;
};

// The rate and channels of an AudioSpecificConfig.
void read_audio_config(ByteView config, EsDescription& es) {
  static constexpr uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  BitReader bits(config);
  auto object_type = bits.read(5);
  if (object_type && *object_type == 31) object_type = bits.read(6);
  auto rate_index = bits.read(4);
  if (!object_type || !rate_index) return;
  std::optional<uint32_t> rate = *rate_index == 15 ? bits.read(24) : *rate_index < std::size(kRates) ? std::optional(kRates[*rate_index]) : std::nullopt;
  auto channel_config = bits.read(4);
  if (rate) es.sample_rate = *rate;
  if (channel_config && *channel_config >= 1 && *channel_config <= 7) es.channels = *channel_config == 7 ? 8 : *channel_config;
}

// "esds": the ES descriptor (tag 3) around the decoder configuration (tag 4), which holds the
// object type, the average bitrate and the decoder's own configuration (tag 5).
std::optional<EsDescription> read_esds(ByteView body) {
  ByteReader reader(body);
  if (!reader.skip(4)) return std::nullopt;
  auto tag = reader.read_u8();
  if (tag && *tag == 3) {
    if (!read_descriptor_length(reader) || !reader.skip(2)) return std::nullopt;
    auto flags = reader.read_u8();
    if (!flags) return std::nullopt;
    if ((*flags & 0x80) && !reader.skip(2)) return std::nullopt;
    if (*flags & 0x40) {
      auto url_length = reader.read_u8();
      if (!url_length || !reader.skip(*url_length)) return std::nullopt;
    }
    if ((*flags & 0x20) && !reader.skip(2)) return std::nullopt;
    tag = reader.read_u8();
  }
  if (!tag || *tag != 4 || !read_descriptor_length(reader)) return std::nullopt;
  EsDescription es;
  auto object_type = reader.read_u8();
  if (!object_type || !reader.skip(1 + 3 + 4)) return std::nullopt;
  es.object_type = *object_type;
  es.average_bitrate = reader.read_u32_be().value_or(0);
  auto config_tag = reader.read_u8();
  if (config_tag && *config_tag == 5) {
    auto length = read_descriptor_length(reader);
    if (length) {
      if (auto config = reader.take(std::min<size_t>(*length, reader.remaining()))) read_audio_config(*config, es);
    }
  }
  return es;
}

std::string codec_of_object_type(uint8_t object_type) {
  switch (object_type) {
    case 0x69:
    case 0x6B: return "MP3";
    case 0xA5: return "AC-3";
    case 0xA6: return "E-AC-3";
    case 0xAD: return "Opus";
    default: return "AAC";
  }
}

std::string codec_of_entry(uint32_t format) {
  struct Name {
    const char* format;
    const char* codec;
  };
  static constexpr Name kNames[] = {{"mp4a", "AAC"},  {"alac", "ALAC"},   {"fLaC", "FLAC"}, {"Opus", "Opus"},
                                    {"ac-3", "AC-3"}, {"ec-3", "E-AC-3"}, {"samr", "AMR"},  {".mp3", "MP3"}};
  for (const Name& name : kNames) {
    if (fourcc(name.format) == format) return name.codec;
  }
  return {};
}

// The atoms of a sample entry that describe its decoder: "esds" (AAC and the other MPEG-4 audio)
// or the "alac" cookie.
Status read_decoder_atoms(ByteSource& source, uint64_t begin, uint64_t end, AudioProperties& audio, uint32_t& declared_bitrate,
                          bool in_wave) {
  mp4::AtomCursor children(source, begin, end);
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> child, children.next());
    if (!child) return {};
    // QuickTime keeps the decoder's atoms in a "wave" atom of the entry: one level down.
    if (child->is("wave") && !in_wave) return read_decoder_atoms(source, child->body_offset(), child->end(), audio, declared_bitrate, true);
    if (child->is("esds")) {
      SONITAG_ASSIGN(Bytes esds, body_of(source, *child, kLargestDescription));
      if (std::optional<EsDescription> es = read_esds(esds)) {
        audio.codec = codec_of_object_type(es->object_type);
        declared_bitrate = es->average_bitrate;
        if (es->sample_rate && !audio.sample_rate) audio.sample_rate = es->sample_rate;
        if (es->channels) audio.channels = es->channels;
      }
      return {};
    }
    if (child->is("alac")) {
      // Version and flags, then the cookie: frame length, version, bit depth, three tuning
      // values, channels, longest run, largest frame, average bitrate, sample rate.
      SONITAG_ASSIGN(Bytes cookie, body_of(source, *child, 4 + 24));
      ByteReader fields(cookie);
      if (!fields.skip(4 + 4 + 1)) return {};
      auto depth = fields.read_u8();
      fields.skip(3);
      auto cookie_channels = fields.read_u8();
      fields.skip(2 + 4);
      auto cookie_bitrate = fields.read_u32_be();
      auto cookie_rate = fields.read_u32_be();
      if (!depth || !cookie_rate) return {};
      if (*depth) audio.bits_per_sample = *depth;
      if (*cookie_channels) audio.channels = *cookie_channels;
      if (*cookie_rate) audio.sample_rate = *cookie_rate;
      declared_bitrate = *cookie_bitrate;
      return {};
    }
  }
}

// The sample entry's fields: 8 bytes of header, 8 reserved and reference bytes, then a sound
// description of version 0, 1 (16 bytes more) or 2 (36 bytes more) before its atoms.
Status read_sample_entry(ByteSource& source, const Atom& stsd, AudioProperties& audio, uint32_t& declared_bitrate) {
  SONITAG_ASSIGN(Bytes body, body_of(source, stsd, kLargestDescription));
  ByteReader reader(body);
  if (!reader.skip(8)) return {};  // version, flags and entry count
  uint64_t entry_offset = stsd.body_offset() + 8;
  auto entry_size = reader.read_u32_be();
  auto format = reader.read_u32_be();
  if (!entry_size || !format || *entry_size < 8 || *entry_size > stsd.body_size() - 8) return {};
  audio.codec = codec_of_entry(*format);
  audio.lossless = *format == fourcc("alac") || *format == fourcc("fLaC");
  reader.skip(8);
  auto version = reader.read_u16_be();
  reader.skip(2 + 4);
  auto channels = reader.read_u16_be();
  reader.skip(2 + 2 + 2);
  auto rate = reader.read_u32_be();
  if (!version || !rate) return {};
  if (*channels) audio.channels = *channels;
  if (*rate >> 16) audio.sample_rate = *rate >> 16;
  uint64_t children_at = 36 + (*version == 1 ? 16 : *version == 2 ? 36 : 0);
  if (children_at > *entry_size) return {};

  return read_decoder_atoms(source, entry_offset + children_at, entry_offset + *entry_size, audio, declared_bitrate, false);
}

// The bytes of all the track's samples, from "stsz": one size for all, or a table of sizes.
Result<std::optional<uint64_t>> read_sample_bytes(ByteSource& source, const Atom& stsz) {
  SONITAG_ASSIGN(Bytes head, body_of(source, stsz, 12));
  ByteReader reader(head);
  reader.skip(4);
  auto size = reader.read_u32_be();
  auto count = reader.read_u32_be();
  if (!size || !count || *count == 0) return std::optional<uint64_t>();
  if (*size != 0) return std::optional<uint64_t>(uint64_t{*size} * *count);
  if (*count > kMostSummedSizes || stsz.body_size() < 12 || (stsz.body_size() - 12) / 4 < *count) return std::optional<uint64_t>();
  uint64_t total = 0;
  uint64_t at = stsz.body_offset() + 12;
  uint64_t left = *count;
  while (left > 0) {
    size_t entries = static_cast<size_t>(std::min<uint64_t>(left, kSizesPiece / 4));
    SONITAG_ASSIGN(Lent piece, source.lend(at, entries * 4));
    ByteReader sizes(piece.bytes());
    for (size_t i = 0; i < entries; ++i) total += *sizes.read_u32_be();
    at += entries * 4;
    left -= entries;
  }
  return std::optional(total);
}

Result<bool> is_sound_track(ByteSource& source, const Atom& trak) {
  SONITAG_ASSIGN(std::optional<Atom> hdlr, find_path(source, trak, {"mdia", "hdlr"}));
  if (!hdlr) return false;
  SONITAG_ASSIGN(Bytes body, body_of(source, *hdlr, 12));
  return equals_at(body, 8, "soun");
}

Result<std::optional<Atom>> first_sound_track(ByteSource& source, const Atom& moov) {
  mp4::AtomCursor children(source, moov.body_offset(), moov.end());
  while (true) {
    SONITAG_ASSIGN(std::optional<Atom> child, children.next());
    if (!child) return child;
    if (!child->is("trak")) continue;
    SONITAG_ASSIGN(bool sound, is_sound_track(source, *child));
    if (sound) return child;
  }
}

Result<std::optional<Timing>> timing_of(ByteSource& source, const std::optional<Atom>& atom) {
  if (!atom) return std::optional<Timing>();
  SONITAG_ASSIGN(Bytes body, body_of(source, *atom, 32));
  return read_timing(body);
}

Status fill_mp4(ByteSource& source, const Atom& moov, AudioProperties& audio) {
  SONITAG_ASSIGN(std::optional<Atom> trak, first_sound_track(source, moov));
  if (!trak) return {};
  SONITAG_ASSIGN(std::optional<Atom> mvhd, mp4::find_child(source, moov, fourcc("mvhd")));
  SONITAG_ASSIGN(std::optional<Timing> movie, timing_of(source, mvhd));
  SONITAG_ASSIGN(std::optional<Atom> mdhd, find_path(source, *trak, {"mdia", "mdhd"}));
  SONITAG_ASSIGN(std::optional<Timing> media, timing_of(source, mdhd));

  SONITAG_ASSIGN(std::optional<Atom> stbl, find_path(source, *trak, {"mdia", "minf", "stbl"}));
  uint32_t declared_bitrate = 0;
  if (stbl) {
    SONITAG_ASSIGN(std::optional<Atom> stsd, mp4::find_child(source, *stbl, fourcc("stsd")));
    if (stsd) SONITAG_TRY(read_sample_entry(source, *stsd, audio, declared_bitrate));
  }
  if (!audio.sample_rate && media && media->timescale) audio.sample_rate = media->timescale;

  SONITAG_ASSIGN(std::optional<Atom> tkhd, mp4::find_child(source, *trak, fourcc("tkhd")));
  std::optional<uint64_t> track_duration;
  if (tkhd) {
    SONITAG_ASSIGN(Bytes body, body_of(source, *tkhd, 32));
    track_duration = read_track_duration(body);
  }
  if (movie && movie->timescale && track_duration && *track_duration) {
    audio.duration_ms = static_cast<double>(*track_duration) * 1000.0 / movie->timescale;
  } else if (media && media->timescale && media->duration) {
    audio.duration_ms = static_cast<double>(media->duration) * 1000.0 / media->timescale;
  } else if (movie && movie->timescale) {
    // A fragmented movie: the duration of all its fragments, when "mehd" gives it.
    SONITAG_ASSIGN(std::optional<Atom> mehd, find_path(source, moov, {"mvex", "mehd"}));
    if (mehd) {
      SONITAG_ASSIGN(Bytes body, body_of(source, *mehd, 12));
      ByteReader reader(body);
      auto version = reader.read_u8();
      reader.skip(3);
      std::optional<uint64_t> duration;
      if (version && *version == 1) {
        duration = reader.read_u64_be();
      } else if (version) {
        duration = reader.read_u32_be();
      }
      if (duration && *duration) audio.duration_ms = static_cast<double>(*duration) * 1000.0 / movie->timescale;
    }
  }

  std::optional<uint64_t> sample_bytes;
  if (stbl) {
    SONITAG_ASSIGN(std::optional<Atom> stsz, mp4::find_child(source, *stbl, fourcc("stsz")));
    if (stsz) {
      SONITAG_ASSIGN(sample_bytes, read_sample_bytes(source, *stsz));
    }
  }
  if (sample_bytes) {
    // The samples span the media's duration, priming and padding included, which the edits of
    // the track may cut.
    std::optional<double> media_ms = audio.duration_ms;
    if (media && media->timescale && media->duration) media_ms = static_cast<double>(media->duration) * 1000.0 / media->timescale;
    audio.bitrate = average_bitrate(*sample_bytes, media_ms);
  } else if (declared_bitrate) {
    audio.bitrate = declared_bitrate;
  }
  return {};
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& source, const Atom& moov) {
  return filled([&](AudioProperties& audio) { return fill_mp4(source, moov, audio); });
}

}  // namespace sonitag::mp4
