// Vorbis comments: a bare comment block, and the FLAC and Ogg readers that find one in a file.
#include "containers/byte_source.h"
#include "containers/flac/flac_file.h"
#include "containers/generic_tag.h"
#include "containers/ogg/ogg_file.h"
#include "containers/vorbis/vorbis_comments.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  if (auto block = vorbis::split_comment_block(bytes)) {
    GenericTag tag(TagFormat::vorbis_comments);
    vorbis::add_fields(*block, tag, StoredView::keep);
  }
  SpanSource source(bytes);
  // With the pictures' bytes and described without them, and the properties from the same pass.
  for (PictureData pictures : {PictureData::bytes, PictureData::described}) {
    ReadRequest request(TagReading(StoredView::keep, pictures));
    request.properties = true;
    (void)flac::read(source, request);
    for (const ogg::Codec* codec : {&ogg::kVorbis, &ogg::kOpus, &ogg::kSpeex}) (void)ogg::read(source, *codec, request);
  }
  return 0;
}
