#include "containers/ape/ape_file.h"

#include "containers/ape/ape_fields.h"
#include "containers/ape/ape_locate.h"
#include "containers/id3v1/id3v1.h"
#include "containers/id3v2/leading_tag.h"
#include "containers/id3v2/tag_reader.h"

namespace sonitag::ape {

namespace {

// The tag that reading reports and writing replaces: the one at the end wins.
const FoundTag* current_tag(const TagPlaces& places) {
  if (places.end) return &*places.end;
  if (places.start) return &*places.start;
  return nullptr;
}

// Read-only items of both old tags, the end tag's first.
std::vector<RawItem> read_only_items(const TagPlaces& places) {
  std::vector<RawItem> kept;
  for (const std::optional<FoundTag>* found : {&places.end, &places.start}) {
    if (!*found) continue;
    for (const RawItem& item : (*found)->items) {
      if (item.read_only) kept.push_back(item);
    }
  }
  return kept;
}

GenericTag tag_of(const FoundTag& found, TagReading reading) {
  GenericTag tag = generic_from_items(found.items, reading);
  tag.warnings() = found.warnings;
  if (reading.keeps_stored()) tag.stored() = stored_from_items(found.items, found.v1, reading.pictures);
  return tag;
}

// The file with the new tag bytes in place of the end tag, or before an ID3v1 tag; a tag after the
// leading ID3v2 tag is removed from there.
Edit replace_tags(const TagPlaces& places, uint64_t file_size, Bytes tag_bytes) {
  uint64_t replaced_from = places.end ? places.end->offset : places.audio_end;
  uint64_t replaced_to = places.end ? places.end->end() : places.audio_end;
  Edit edit(file_size);
  if (places.start) {
    edit.keep(0, places.start->offset);
    edit.keep(places.start->end(), replaced_from - places.start->end());
  } else {
    edit.keep(0, replaced_from);
  }
  edit.add(std::move(tag_bytes));
  edit.keep_rest(replaced_to);
  return edit;
}

// True when the file that `edit` makes ends with no APE tag, and with an ID3v1 tag only where the
// old one stays or where the stream ends before it.
bool ends_without_tags(ByteSource& file, const Edit& edit, const TagPlaces& before, uint64_t leading_end,
                       CheckStreamHeader check, StreamEnd stream_end) {
  EditSource after(file, edit);
  auto places = locate_tags(after, leading_end, check);
  if (!places.ok() || places->end) return false;
  if (places->has_id3v1 == before.has_id3v1) return true;
  if (!places->has_id3v1 || !stream_end) return false;
  auto end = stream_end(after, leading_end);
  return end.ok() && *end <= places->audio_end;
}

}  // namespace

Result<FileRead> read(ByteSource& source, CheckStreamHeader check, ReadStreamProperties properties,
                      const ReadRequest& request) {
  FileRead read;
  if (!request.tags) {
    // Properties alone: the bounds of the stream from the tags' markers and sizes, whatever their
    // items hold.
    SONITAG_ASSIGN(StreamRegion region, check ? stream_region(source) : frame_region(source));
    return properties_alone(properties(source, region, request.duration));
  }
  SONITAG_ASSIGN(uint64_t leading_end, id3v2::read_leading_tag_into(read.tags, source, request.reading));
  SONITAG_ASSIGN(TagPlaces places, locate_tags(source, leading_end, check));
  if (const FoundTag* found = current_tag(places)) read.tags.push_back(tag_of(*found, request.reading));
  SONITAG_ASSIGN(std::optional<GenericTag> id3v1_tag, id3v1::read_trailing_tag(source, places.end_tags_from));
  if (id3v1_tag) read.tags.push_back(std::move(*id3v1_tag));
  if (request.properties) {
    // The stream lies between the tags just found: an APE tag right after the leading ID3v2 tag
    // belongs to the stream's header side only where the stream has a header of its own, as
    // stream_region and frame_region have it.
    StreamRegion region{leading_end, places.end ? places.end->offset : places.audio_end};
    if (check && places.start) region.start = places.start->end();
    if (region.end < region.start) region.end = region.start;
    SONITAG_ASSIGN(read.audio, properties(source, region, request.duration));
  }
  return read;
}

Result<Edit> save_tag(const GenericTag& tag, ByteSource& file, CheckStreamHeader check, const SaveOptions& options,
                      StreamEnd stream_end) {
  SONITAG_ASSIGN(uint64_t leading_end, id3v2::leading_tag_end(file));
  SONITAG_ASSIGN(TagPlaces places, locate_tags(file, leading_end, check));

  const FoundTag* old = current_tag(places);
  bool read_only = old && old->read_only;
  std::vector<RawItem> items = items_from_generic(tag, read_only_items(places));
  if (old) keys_as_stored(items, old->items);
  if (options.stored_forms && old) in_stored_order(items, old->items);
  SONITAG_ASSIGN(Bytes tag_bytes, build_tag(items, read_only));
  bool removes_end_tag = tag_bytes.empty() && places.end;
  Edit edit = replace_tags(places, file.size(), std::move(tag_bytes));
  // Without the end tag, the bytes before it end the file. Where they would then read as a tag
  // ("TAG" 128 bytes from the new end, or another footer), that tag's next save would write over
  // the stream; an empty tag keeps them in it. An ID3v1 tag past the stream's end is a tag.
  if (removes_end_tag && !ends_without_tags(file, edit, places, leading_end, check, stream_end)) {
    edit = replace_tags(places, file.size(), build_empty_tag(read_only));
  }
  return edit;
}

Result<Edit> save_id3v1_tag(const GenericTag& tag, ByteSource& file, CheckStreamHeader check) {
  SONITAG_ASSIGN(uint64_t leading_end, id3v2::leading_tag_end(file));
  SONITAG_ASSIGN(TagPlaces places, locate_tags(file, leading_end, check));
  return id3v1::replace_trailing_tag(tag, file, places.has_id3v1, places.end_tags_from);
}

}  // namespace sonitag::ape
