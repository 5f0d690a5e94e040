// ASF headers: the walk of the Header Object and its extension, the attributes of each tag object
// as a bare body, and the tag read from a whole file and written back into it.
#include "containers/asf/asf_attributes.h"
#include "containers/asf/asf_file.h"
#include "containers/asf/asf_objects.h"
#include "containers/byte_source.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  std::vector<asf::Attribute> attributes;
  ReadWarnings warnings;
  for (asf::Home home : {asf::Home::content_description, asf::Home::extended, asf::Home::metadata, asf::Home::library}) {
    asf::read_attributes(home, bytes, 0, attributes, warnings);
  }
  SpanSource source(bytes);
  (void)asf::read_header(source);
  ReadRequest described(TagReading(StoredView::keep, PictureData::described));
  described.properties = true;
  (void)asf::read(source, described);
  ReadRequest properties_alone;
  properties_alone.tags = false;
  properties_alone.properties = true;
  (void)asf::read(source, properties_alone);
  auto read = asf::read(source, StoredView::keep);
  if (read.ok() && !read->tags.empty()) {
    auto edit = asf::save_tag(read->tags.front(), source);
    if (edit.ok() && !edit->valid()) __builtin_trap();
  }
  return 0;
}
