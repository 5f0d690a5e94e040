// ASF: the duration of the File Properties Object (the play duration less the preroll), and the
// codec, layout and bitrate of the first audio stream's WAVEFORMATEX in its Stream Properties Object,
// in the header or inside an Extended Stream Properties Object of the header extension.
#include "containers/asf/asf_file.h"

#include <algorithm>

#include "containers/asf/asf_objects.h"
#include "containers/property_support.h"

namespace sonitag::asf {

namespace {

constexpr size_t kFilePropertiesBody = 80;
constexpr size_t kStreamPropertiesBody = 54;
constexpr size_t kWaveFormatSize = 16;
constexpr uint32_t kBroadcast = 1;  // the durations are not known
constexpr size_t kExtendedStreamFixed = 64;

struct CodecRow {
  uint16_t id;
  std::string_view name;
  bool lossless;
};
constexpr CodecRow kCodecs[] = {
    {0x0001, "PCM", true},      {0x000A, "WMA Voice", false}, {0x0160, "WMA 1", false},
    {0x0161, "WMA 2", false},   {0x0162, "WMA Pro", false},   {0x0163, "WMA Lossless", true},
};

Status read_file_properties(ByteSource& file, const Object& object, AudioProperties& audio) {
  if (object.size < kObjectHeaderSize + kFilePropertiesBody) return {};
  SONITAG_ASSIGN(Bytes body, file.read_exact(object.body_offset(), kFilePropertiesBody));
  ByteReader reader(ByteView(body).subspan(40));
  const uint64_t play_duration = *reader.read_u64_le();  // in 100 ns
  reader.skip(8);                                        // the send duration
  const uint64_t preroll = *reader.read_u64_le();        // in ms
  const uint32_t flags = *reader.read_u32_le();
  const double duration_ms = static_cast<double>(play_duration) / 10000.0 - static_cast<double>(preroll);
  if (!(flags & kBroadcast) && play_duration != 0 && duration_ms > 0) audio.duration_ms = duration_ms;
  return {};
}

// True when the stream was an audio stream, whose format is read then.
Result<bool> read_audio_stream(ByteSource& file, const Object& object, AudioProperties& audio) {
  if (object.size < kObjectHeaderSize + kStreamPropertiesBody + kWaveFormatSize) return false;
  SONITAG_ASSIGN(Bytes body, file.read_exact(object.body_offset(), kStreamPropertiesBody + kWaveFormatSize));
  if (object_id(body) != ObjectId::audio_media) return false;
  ByteReader reader(ByteView(body).subspan(40));
  const uint32_t format_size = *reader.read_u32_le();
  if (format_size < kWaveFormatSize) return true;
  reader = ByteReader(ByteView(body).subspan(kStreamPropertiesBody));
  const uint16_t codec = *reader.read_u16_le();
  const uint16_t channels = *reader.read_u16_le();
  const uint32_t sample_rate = *reader.read_u32_le();
  const uint32_t bytes_per_second = *reader.read_u32_le();
  reader.skip(2);  // the block alignment
  const uint16_t bits = *reader.read_u16_le();
  for (const CodecRow& row : kCodecs) {
    if (row.id != codec) continue;
    audio.codec = row.name;
    audio.lossless = row.lossless;
    if (row.lossless && bits) audio.bits_per_sample = bits;
  }
  if (channels) audio.channels = channels;
  if (sample_rate) audio.sample_rate = sample_rate;
  if (bytes_per_second) audio.bitrate = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{bytes_per_second} * 8, UINT32_MAX));
  return true;
}

// The Stream Properties Object that an Extended Stream Properties Object ends with, if it has one:
// after its fixed fields, its stream names and its payload extension systems.
Result<std::optional<Object>> embedded_stream(ByteSource& file, const Object& object) {
  if (object.size < kObjectHeaderSize + kExtendedStreamFixed) return std::optional<Object>();
  SONITAG_ASSIGN(Lent body, file.lend(object.body_offset(), static_cast<size_t>(object.size - kObjectHeaderSize)));
  ByteReader reader(body.bytes());
  reader.skip(kExtendedStreamFixed - 4);
  const uint16_t names = *reader.read_u16_le();
  const uint16_t systems = *reader.read_u16_le();
  for (uint16_t i = 0; i < names; ++i) {
    auto length = reader.skip(2) ? reader.read_u16_le() : std::nullopt;
    if (!length || !reader.skip(*length)) return std::optional<Object>();
  }
  for (uint16_t i = 0; i < systems; ++i) {
    auto length = reader.skip(18) ? reader.read_u32_le() : std::nullopt;
    if (!length || !reader.skip(*length)) return std::optional<Object>();
  }
  if (reader.remaining() < kObjectHeaderSize || object_id(reader.rest()) != ObjectId::stream_properties) {
    return std::optional<Object>();
  }
  const uint64_t offset = object.body_offset() + reader.position();
  const uint64_t size = *ByteReader(reader.rest().subspan(16)).read_u64_le();
  if (size < kObjectHeaderSize || size > reader.remaining()) return std::optional<Object>();
  return std::optional<Object>(Object{ObjectId::stream_properties, offset, size});
}

// The header's Stream Properties Objects, then those inside Extended Stream Properties Objects.
Result<std::vector<Object>> stream_objects(ByteSource& file, const HeaderLayout& layout) {
  std::vector<Object> streams = layout.all(ObjectId::stream_properties);
  for (const Object& extended : layout.all(ObjectId::extended_stream_properties)) {
    SONITAG_ASSIGN(std::optional<Object> embedded, embedded_stream(file, extended));
    if (embedded) streams.push_back(*embedded);
  }
  return streams;
}

}  // namespace

Result<AudioProperties> read_properties(ByteSource& file, const HeaderLayout& layout) {
  return filled([&](AudioProperties& audio) -> Status {
    if (const Object* object = layout.first(ObjectId::file_properties)) SONITAG_TRY(read_file_properties(file, *object, audio));
    SONITAG_ASSIGN(std::vector<Object> streams, stream_objects(file, layout));
    for (const Object& object : streams) {
      SONITAG_ASSIGN(bool audio_stream, read_audio_stream(file, object, audio));
      if (audio_stream) break;
    }
    return {};
  });
}

}  // namespace sonitag::asf
