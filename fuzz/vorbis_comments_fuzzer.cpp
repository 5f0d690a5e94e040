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
  ReadWarnings warnings;
  (void)flac::read_tags(source, StoredView::keep, warnings);
  for (const ogg::Codec* codec : {&ogg::kVorbis, &ogg::kOpus, &ogg::kSpeex}) {
    (void)ogg::read_tags(source, *codec, StoredView::keep);
  }
  return 0;
}
