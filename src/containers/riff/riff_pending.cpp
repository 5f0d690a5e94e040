// WAV tags are not read or written yet: this kind fails honestly until they are.
#include "containers/riff/id3_chunk.h"
#include "containers/riff/wav_file.h"

namespace sonitag {

Result<std::vector<GenericTag>> wav::read_tags(ByteSource&) {
  return fail(LibError::decode(ContainerKind::wav, "WAV tags are not supported yet"));
}
Result<Bytes> wav::save_riff_info(const GenericTag&, const Bytes&) { return fail(LibError::tag_not_supported()); }
Result<Bytes> chunks::save_id3v2_chunk(ByteView, const Bytes&, ContainerKind) {
  return fail(LibError::tag_not_supported());
}

}  // namespace sonitag
