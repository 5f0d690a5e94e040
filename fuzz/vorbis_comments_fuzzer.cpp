// Vorbis comments: a bare comment block, and the FLAC and Ogg readers that find one in a file.
#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/flac/flac_file.h"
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
  (void)flac::read_tags(source, ContainerKind::flac, StoredView::keep);
  for (ContainerKind kind : {ContainerKind::vorbis, ContainerKind::opus, ContainerKind::speex}) {
    (void)ogg::read_tags(source, kind, StoredView::keep);
  }
  return 0;
}
