// ASF files: the attributes of the four tag objects read into one tag, the header rebuilt around
// new ones with every other object and the audio kept, and the properties of the File and Stream
// Properties Objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "containers/asf/asf_attributes.h"
#include "containers/asf/asf_file.h"
#include "containers/asf/asf_guids.h"
#include "containers/asf/asf_objects.h"
#include "containers/container_table.h"
#include "containers/identify.h"
#include "containers/text_encoding.h"
#include "saved_bytes.h"
#include "test_support.h"

namespace sonitag {
namespace {

using asf::Attribute;
using asf::Home;
using asf::ObjectId;
using asf::ValueType;
using test::bytes_of;
using test::fixture;
using test::read_file;
using test::repeated;

// Exercises reading and saving of ASF files, on fixture files and on files assembled byte by byte.
// The small builders nest: little-endian integers and texts go into object(), whose results go
// into asf_file(), which puts File Properties first and lays a Data Object and an index behind the
// header. Tests then read through read_of() or tags_of(), or write through saved() and read the
// result again. Saved files are checked with expect_consistent() for a header that agrees with
// itself and with after_header() for unchanged bytes behind it. The last tests damage single bytes
// at offsets computed from the sizes these builders produce, so a change to a builder's layout
// shifts those offsets too.
Bytes le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// The low half goes first, so 0x00010002 becomes 02 00 01 00.
Bytes le32(uint32_t v) { return bytes_of(le16(static_cast<uint16_t>(v)), le16(static_cast<uint16_t>(v >> 16))); }
Bytes le64(uint64_t v) { return bytes_of(le32(static_cast<uint32_t>(v)), le32(static_cast<uint32_t>(v >> 32))); }
// The terminator is part of the result, so its size() is the byte length that ASF length fields
// take: "T" gives 4 bytes and "Album" gives 12.
Bytes utf16z(std::string_view text) { return bytes_of(utf8_to_utf16(text, Utf16Order::little_endian, false), le16(0)); }
uint64_t u64_at(const Bytes& bytes, size_t at) { return *ByteReader(ByteView(bytes).subspan(at)).read_u64_le(); }

// An object is a 16-byte GUID, a 64-bit size and the body. The size counts its own 24 bytes of
// head as well, so the 108 bytes of kPackets make an object of size 132.
Bytes object(ObjectId id, const Bytes& body) {
  const asf::Guid& guid = asf::guid_of(id);
  return bytes_of(Bytes(guid.begin(), guid.end()), le64(24 + body.size()), body);
}

// File Properties: the file's size, a play duration in 100 ns, the preroll in ms and the flags.
Bytes file_properties(uint64_t file_size, uint64_t play, uint64_t preroll, uint32_t flags = 2) {
  // The body is 80 bytes, which makes the object 104 bytes long; asf_file() and the offsets in the
  // damage tests use that number as a constant. The file size lies 40 bytes into the object, after
  // the 24-byte head and the 16-byte file id, where expect_consistent() looks for it.
  return object(ObjectId::file_properties, bytes_of(repeated(16, 0xF1), le64(file_size), le64(0), le64(1),
                                                    le64(play), le64(play), le64(preroll), le32(flags),
                                                    bytes_of(le32(64), le32(64), le32(32000))));
}

// An audio stream of WAVEFORMATEX `codec`.
Bytes stream_properties(uint16_t codec, uint16_t channels, uint32_t rate, uint32_t bytes_per_second, uint16_t bits) {
  const asf::Guid& audio = asf::guid_of(ObjectId::audio_media);
  // The format block is 18 bytes and ends with a zero count of extra codec bytes. Its length is
  // also written as a field of its own before it, taken from format.size() so that the two agree.
  Bytes format = bytes_of(le16(codec), le16(channels), le32(rate), le32(bytes_per_second), le16(64), le16(bits), le16(0));
  return object(ObjectId::stream_properties, bytes_of(Bytes(audio.begin(), audio.end()), repeated(16, 0), le64(0),
                                                      le32(static_cast<uint32_t>(format.size())), le32(0),
                                                      bytes_of(le16(1), le32(0), format)));
}

// Makes an Extended Content Description with a single descriptor: count, name length, name, type,
// value length, value. Both lengths are 16-bit byte counts, and the name's includes its
// terminator. The value is passed ready encoded, so a text needs utf16z() around it.
Bytes extended(const std::string& name, uint16_t type, const Bytes& value) {
  return object(ObjectId::extended_content_description,
                bytes_of(le16(1), le16(static_cast<uint16_t>(utf16z(name).size())), utf16z(name), le16(type),
                         le16(static_cast<uint16_t>(value.size())), value));
}

const Bytes kPackets = bytes_of("PACKETS!", repeated(100, 0xA5));

// A header of `children`, a Data Object of packets and an index after it; the File Properties
// object comes first, with the file's size.
Bytes asf_file(const std::vector<Bytes>& children, uint64_t play = 20'000'000, uint64_t preroll = 500,
               uint32_t flags = 2) {
  // The Data Object and the index are built before the header, because File Properties has to
  // state the size of the whole file.
  const Bytes data = object(ObjectId::data, kPackets);
  const Bytes index = bytes_of(repeated(16, 0x33), le64(30), repeated(6, 0x44));
  // 30 is the header's own head (GUID, 64-bit size, 32-bit child count and two reserved bytes) and
  // 104 is the File Properties object. With one 72-byte child the total is 30 + 104 + 72 + 132 +
  // 30 = 368 bytes.
  size_t size = 30 + 104;
  for (const Bytes& child : children) size += child.size();
  Bytes body = file_properties(size + data.size() + index.size(), play, preroll, flags);
  for (const Bytes& child : children) body = bytes_of(body, child);
  const asf::Guid& header = asf::guid_of(ObjectId::header);
  // The header's size covers its children but not the data or index behind it. The count is one
  // more than `children`, for the File Properties object added here.
  return bytes_of(Bytes(header.begin(), header.end()), le64(30 + body.size()),
                  bytes_of(le32(static_cast<uint32_t>(children.size() + 1)), {0x01, 0x02}, body), data, index);
}

// A failed read is reported with its error text and gives an empty FileRead, so the caller goes
// on. Tests therefore assert the number of tags before they index into them.
FileRead read_of(const Bytes& file, const ReadRequest& request) {
  SpanSource source(file);
  auto read = asf::read(source, request);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().text());
  return read.ok() ? std::move(read).value() : FileRead{};
}

// The view alone converts to a ReadRequest. It defaults to skip, so a test that looks at
// tag.stored() has to ask for StoredView::keep.
std::vector<GenericTag> tags_of(const Bytes& file, StoredView view = StoredView::skip) {
  return read_of(file, view).tags;
}

// What follows the header: the Data Object and the index, unchanged.
Bytes after_header(const Bytes& file) {
  // The header starts the file, so its size is also the offset of the first byte behind it.
  SpanSource source(file);
  auto layout = asf::read_header(source);
  EXPECT_TRUE(layout.ok());
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(layout->size), file.end());
}

// The header's count of children, and the File Properties' file size, as a new file has them.
void expect_consistent(const Bytes& file) {
  SpanSource source(file);
  auto layout = asf::read_header(source);
  ASSERT_TRUE(layout.ok());
  // The child count sits at offset 24, after the header's GUID and size. Comparing it with the
  // children actually walked catches an object added or dropped without the count being updated.
  EXPECT_EQ(*ByteReader(ByteView(file).subspan(24)).read_u32_le(), layout->children.size());
  ASSERT_FALSE(layout->children.empty());
  // The last child has to end exactly where the header does, so no stray bytes are left between
  // the children and the Data Object.
  EXPECT_EQ(layout->children.back().end(), layout->size);
  const asf::Object* properties = layout->first(ObjectId::file_properties);
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(u64_at(file, static_cast<size_t>(properties->offset) + 40), file.size());
}

Result<Bytes> saved(const GenericTag& tag, const Bytes& file, Padding padding = Padding::exact) {
  SaveOptions options;
  options.padding = padding;
  return test::saved_in(ContainerKind::asf, tag, file, options);
}

// Finds only items without a mapped key. An attribute that was mapped to an ItemKey is not found
// by its native name here, and the result is then null.
const TagItem* item_named(const GenericTag& tag, std::string_view name) {
  for (const TagItem& item : tag.items()) {
    if (item.key == ItemKey::unknown && item.native_key == name) return &item;
  }
  return nullptr;
}

// Orders by key and native name only, and the sort is stable. Values that share both keep their
// relative order, so comparing two sorted lists still notices when repeated values, such as
// several artists, change places.
std::vector<TagItem> sorted_items(const GenericTag& tag) {
  std::vector<TagItem> items = tag.items();
  std::stable_sort(items.begin(), items.end(), [](const TagItem& a, const TagItem& b) {
    return std::tie(a.key, a.native_key) < std::tie(b.key, b.native_key);
  });
  return items;
}

TEST(Asf, ReadsMutagensAttributesOfEveryTypeAndObject) {
  std::vector<GenericTag> tags = tags_of(read_file(fixture("mutagen.wma")), StoredView::keep);
  ASSERT_EQ(tags.size(), 1u);
  const GenericTag& tag = tags[0];
  // The escaped bytes are é in UTF-8, the encoding of the tag's texts, whereas the file holds
  // UTF-16.
  EXPECT_EQ(*tag.first_text(ItemKey::track_title), "WMA Title \xC3\xA9");
  EXPECT_EQ(*tag.first_text(ItemKey::track_artist), "Artist One");
  EXPECT_EQ(*tag.first_text(ItemKey::comment), "WMA comment");
  EXPECT_EQ(*tag.first_text(ItemKey::track_number), "4");  // a DWORD
  EXPECT_EQ(*tag.first_text(ItemKey::disc_number), "1");
  EXPECT_EQ(*tag.first_text(ItemKey::disc_total), "2");
  // The second artist and the second picture are in the Metadata Library Object.
  std::vector<std::string> artists;
  for (const TagItem& item : tag.items()) {
    if (item.key == ItemKey::track_artists) artists.push_back(item.value.text);
  }
  EXPECT_EQ(artists, (std::vector<std::string>{"Earth, Wind & Fire", "Artist Two"}));
  ASSERT_EQ(tag.pictures().size(), 2u);
  EXPECT_EQ(tag.pictures()[0].kind, kPictureFrontCover);
  EXPECT_EQ(tag.pictures()[0].description, "Front");
  EXPECT_EQ(tag.pictures()[1].kind, kPictureBackCover);
  EXPECT_EQ(mime_text(*tag.pictures()[1].format), "image/jpeg");
  EXPECT_EQ(tag.pictures()[1].data.view().size(), read_file(fixture("cover.jpg")).size());
  // Values that are no plain texts of the file keep what they are.
  ASSERT_NE(item_named(tag, "Example/Stream"), nullptr);
  EXPECT_EQ(item_named(tag, "Example/Stream")->value.type, ItemValue::Type::binary);
  EXPECT_EQ(item_named(tag, "Copyright")->value.text, "2005 Someone");
  const StoredTag& stored = *tag.stored();
  EXPECT_EQ(stored.format, "ASF");
  // Gives the text of the first stored item with this key that has one. The "(none)" fallback
  // turns a missing item into a readable mismatch.
  auto stored_text = [&](std::string_view key) -> std::string {
    for (const StoredItem& item : stored.items) {
      if (item.key == key && item.text) return *item.text;
    }
    return "(none)";
  };
  EXPECT_EQ(stored_text("WM/IsCompilation"), "1");
  // This is 2 to the 40th power, a value that would be lost if the 64-bit number passed through 32
  // bits.
  EXPECT_EQ(stored_text("Example/QWord"), "1099511627776");
  EXPECT_EQ(stored_text("Example/Language"), "in language 1");
  EXPECT_TRUE(tag.warnings().empty());
}

TEST(Asf, DescribesPicturesWithoutTheirBytesWhenAsked) {
  const Bytes file = read_file(fixture("mutagen.wma"));
  // The full read serves as the reference: the described read has to report the same sizes, kinds,
  // formats and items without carrying the picture data.
  const std::vector<GenericTag> full = tags_of(file, StoredView::keep);
  ReadRequest request(TagReading(StoredView::keep, PictureData::described));
  request.properties = true;
  const FileRead described = read_of(file, request);
  ASSERT_EQ(described.tags.size(), 1u);
  const GenericTag& tag = described.tags[0];
  ASSERT_EQ(tag.pictures().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const EmbeddedPicture& picture = tag.pictures()[i];
    // The bytes are absent, but described_size still gives their length, which is compared with
    // the data of the full read.
    EXPECT_TRUE(picture.data.view().empty());
    EXPECT_EQ(picture.described_size, full[0].pictures()[i].data.view().size());
    EXPECT_EQ(picture.kind, full[0].pictures()[i].kind);
    EXPECT_EQ(picture.format, full[0].pictures()[i].format);
    EXPECT_EQ(tag.stored()->pictures[i].size, picture.described_size);
    EXPECT_EQ(tag.stored()->pictures[i].mime_type, full[0].stored()->pictures[i].mime_type);
  }
  EXPECT_EQ(tag.items(), full[0].items());
  EXPECT_EQ(described.audio.codec, "WMA 2");
}

TEST(Asf, ReadsFfmpegsRepeatedAuthorAsOneArtist) {
  std::vector<GenericTag> tags = tags_of(read_file(fixture("ffmpeg.wma")));
  ASSERT_EQ(tags.size(), 1u);
  size_t artists = 0;
  // The comparison adds 0 or 1, so this counts the artist items; first_text() alone would not show
  // a duplicate.
  for (const TagItem& item : tags[0].items()) artists += item.key == ItemKey::track_artist;
  EXPECT_EQ(artists, 1u);
  EXPECT_EQ(*tags[0].first_text(ItemKey::track_number), "2");
  EXPECT_EQ(*tags[0].first_text(ItemKey::track_total), "5");
  ASSERT_NE(tags[0].first_text(ItemKey::recording_date), nullptr);
  EXPECT_EQ(*tags[0].first_text(ItemKey::recording_date), "2010");  // ffmpeg's "date"
}

TEST(Asf, SavesEveryAttributeBackAndKeepsTheRestOfTheFile) {
  for (const char* name : {"mutagen.wma", "ffmpeg.wma", "plain.wma"}) {
    SCOPED_TRACE(name);
    const Bytes file = read_file(fixture(name));
    std::vector<GenericTag> tags = tags_of(file);
    // A file without tag objects reads as no tag at all, so the save then starts from an empty ASF
    // tag.
    GenericTag tag = tags.empty() ? GenericTag(TagFormat::asf) : tags[0];
    // The new title changes the length of the header, which moves the Data Object. The comparison
    // of after_header() below therefore checks the bytes from their new offset.
    tag.set_item(ItemKey::track_title, "A longer title than any of the fixtures has");
    auto out = saved(tag, file);
    ASSERT_TRUE(out.ok()) << out.error().text();
    expect_consistent(*out);
    EXPECT_EQ(after_header(*out), after_header(file));
    std::vector<GenericTag> again = tags_of(*out);
    ASSERT_EQ(again.size(), 1u);
    // The Content Description's texts come first when read.
    EXPECT_EQ(sorted_items(again[0]), sorted_items(tag));
    EXPECT_EQ(again[0].pictures(), tag.pictures());
    // Written again unchanged, the file is the same.
    auto twice = saved(again[0], *out);
    ASSERT_TRUE(twice.ok());
    EXPECT_EQ(*twice, *out);
  }
}

TEST(Asf, PlacesValuesInTheObjectsThatCanHoldThem) {
  // 40000 characters take 80000 bytes, more than the 65535 that a 16-bit value length can state,
  // so this text needs the Metadata Library Object.
  Attribute large{.name = "Large", .text = std::string(40000, 'x'), .bytes = {}};  // 80 KB of UTF-16
  Attribute of_stream{.name = "Stream", .text = "s", .bytes = {}, .stream = 2, .home = Home::metadata};
  Attribute of_language{.name = "Language", .text = "l", .bytes = {}, .language = 1};
  Attribute guid{.name = "Id", .type = ValueType::guid, .text = {}, .bytes = Bytes(16, 7)};
  Attribute title{.name = "Title", .text = "t", .bytes = {}};
  // The Content Description has one place per text. The first title takes it, and this one has to
  // go to the extended object.
  Attribute second_title{.name = "Title", .text = "u", .bytes = {}};
  Attribute flag{.name = "Flag", .type = ValueType::boolean, .text = {}, .number = 1, .bytes = {}};
  std::vector<Attribute> attributes{large, of_stream, of_language, guid, title, second_title, flag};
  asf::place_attributes(attributes);
  // The expected homes stand in the order of `attributes` above, so an attribute added there needs
  // its home at the same position here.
  const Home homes[] = {Home::library, Home::metadata, Home::library, Home::library,
                        Home::content_description, Home::extended, Home::extended};
  for (size_t i = 0; i < attributes.size(); ++i) EXPECT_EQ(attributes[i].home, homes[i]) << attributes[i].name;

  // Each comes back from the objects made for it.
  std::vector<Attribute> read;
  ReadWarnings warnings;
  for (Home home : {Home::content_description, Home::extended, Home::metadata, Home::library}) {
    auto built = asf::build_object(home, attributes);
    // A build gives a result that holds an optional object. Both are checked, because each home
    // has at least one attribute here and so must yield an object.
    ASSERT_TRUE(built.ok() && *built);
    // The first 24 bytes, GUID and size, are skipped since the reader takes the body alone.
    // Results of the four calls gather in `read`.
    asf::read_attributes(home, ByteView(**built).subspan(24), 0, read, warnings);
  }
  EXPECT_TRUE(warnings.empty());
  // The equal count together with the search below shows that nothing was lost or written to two
  // objects; the order is left open, as reading goes object by object.
  ASSERT_EQ(read.size(), attributes.size());
  for (const Attribute& attribute : attributes) {
    EXPECT_NE(std::find(read.begin(), read.end(), attribute), read.end()) << attribute.name;
  }
}

TEST(Asf, ClearsEveryTagObjectAndAddsThemAnew) {
  const Bytes file = read_file(fixture("mutagen.wma"));
  auto cleared = saved(GenericTag(TagFormat::asf), file);
  ASSERT_TRUE(cleared.ok());
  expect_consistent(*cleared);
  // With its tag objects gone the file gives no tag at all, rather than one empty tag.
  EXPECT_TRUE(tags_of(*cleared).empty());
  EXPECT_EQ(after_header(*cleared), after_header(file));
  SpanSource source(*cleared);
  auto layout = asf::read_header(source);
  ASSERT_TRUE(layout->extension.has_value());  // the Header Extension stays, empty of metadata
  EXPECT_TRUE(layout->extension_children.empty());

  GenericTag tag(TagFormat::asf);
  tag.push(TagItem::of_text(ItemKey::album_title, "Album"));
  tag.push(TagItem::of_text(ItemKey::track_number, "7"));
  tag.push(TagItem::of_text(ItemKey::unknown, "x"));  // refused: no native key
  // Starts from the cleared file, so the tag objects have to be created instead of replaced.
  auto added = saved(tag, *cleared);
  ASSERT_TRUE(added.ok());
  expect_consistent(*added);
  std::vector<GenericTag> again = tags_of(*added, StoredView::keep);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(*again[0].first_text(ItemKey::album_title), "Album");
  EXPECT_EQ(*again[0].first_text(ItemKey::track_number), "7");
}

TEST(Asf, ReusesTheRoomOfTheHeaderUnderPaddingReuse) {
  const Bytes file = read_file(fixture("mutagen.wma"));  // mutagen leaves a Padding Object
  GenericTag tag = tags_of(file)[0];
  tag.set_item(ItemKey::track_title, "Short");
  auto out = saved(tag, file, Padding::reuse);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->size(), file.size());  // the Data Object stays where it was
  expect_consistent(*out);
  EXPECT_EQ(*tags_of(*out)[0].first_text(ItemKey::track_title), "Short");

  // A header that no longer fits grows with room for the next edit.
  TagItem lyrics;
  lyrics.native_key = "WM/Lyrics";
  lyrics.value = ItemValue::of_text(std::string(5000, 'l'));
  tag.push(lyrics);
  auto grown = saved(tag, *out, Padding::reuse);
  ASSERT_TRUE(grown.ok());
  expect_consistent(*grown);
  // The 5000 letters of the lyrics alone take 10000 bytes in UTF-16.
  EXPECT_GT(grown->size(), out->size() + 10000);
  // Compared with the first file, so the audio and index have come through both saves unchanged.
  EXPECT_EQ(after_header(*grown), after_header(file));
}

TEST(Asf, ReadsDurationCodecAndLayout) {
  const Bytes wma = asf_file({stream_properties(0x0161, 2, 44100, 16000, 16)}, 35'000'000, 1500);
  SpanSource source(wma);
  ASSERT_EQ(*identify(source), ContainerKind::asf);
  auto audio = read_audio_properties(source, ContainerKind::asf);
  ASSERT_TRUE(audio.ok());
  EXPECT_EQ(audio->codec, "WMA 2");
  EXPECT_EQ(audio->duration_ms, 2000.0);  // 3.5 s played, 1.5 s of it preroll
  // 16000 bytes per second times 8.
  EXPECT_EQ(audio->bitrate, 128000u);
  EXPECT_EQ(audio->channels, 2u);
  EXPECT_EQ(audio->sample_rate, 44100u);
  // The stream states 16 bits, yet none are reported for this codec; the lossless stream below
  // does report its 24.
  EXPECT_FALSE(audio->bits_per_sample.has_value());
  EXPECT_FALSE(audio->lossless);

  const Bytes lossless = asf_file({stream_properties(0x0163, 1, 48000, 90000, 24)});
  SpanSource lossless_source(lossless);
  auto lossless_audio = read_audio_properties(lossless_source, ContainerKind::asf);
  EXPECT_EQ(lossless_audio->codec, "WMA Lossless");
  EXPECT_EQ(lossless_audio->bits_per_sample, 24u);

  // A stream whose properties are inside an Extended Stream Properties Object of the header
  // extension, after a stream name and a payload extension system.
  const Bytes extended_stream = object(
      ObjectId::extended_stream_properties,
      bytes_of(repeated(60, 0), le16(1), le16(1), bytes_of(le16(0), le16(4), "name"),
               bytes_of(repeated(16, 0x77), le16(2), le32(3), "abc"), stream_properties(0x0163, 2, 96000, 500000, 24)));
  // The Header Extension body is a reserved GUID, a 16-bit value and the 32-bit length of the
  // objects inside, followed by those objects. The stream is then nested two levels deep, and its
  // own size fields lead the reader to it.
  const asf::Guid& reserved = asf::guid_of(ObjectId::header_extension_reserved);
  const Bytes in_extension = asf_file({object(ObjectId::header_extension,
                                              bytes_of(Bytes(reserved.begin(), reserved.end()), le16(6),
                                                       le32(static_cast<uint32_t>(extended_stream.size())), extended_stream))});
  SpanSource extension_source(in_extension);
  auto extension_audio = read_audio_properties(extension_source, ContainerKind::asf);
  EXPECT_EQ(extension_audio->codec, "WMA Lossless");
  EXPECT_EQ(extension_audio->sample_rate, 96000u);
  EXPECT_EQ(extension_audio->bits_per_sample, 24u);

  // A broadcast's durations are not known.
  const Bytes broadcast = asf_file({stream_properties(0x0161, 2, 44100, 16000, 16)}, 35'000'000, 1500, 1);
  SpanSource broadcast_source(broadcast);
  EXPECT_FALSE(read_audio_properties(broadcast_source, ContainerKind::asf)->duration_ms.has_value());
}

TEST(Asf, DamagedHeadersFailOrStopWhereTheirSizesLead) {
  const Bytes good = asf_file({extended("WM/AlbumTitle", 0, utf16z("Album"))});
  // A header larger than the file.
  Bytes too_large = good;
  // Bytes 16 to 23 hold the header's size, lowest first. Setting byte 20 adds 255 times 2 to the
  // 32nd power, far more than the file has.
  too_large[16] = 0xFF;
  too_large[20] = 0xFF;
  SpanSource large_source(too_large);
  EXPECT_FALSE(asf::read(large_source, {}).ok());
  // A descriptor whose value runs past its object: a warning, and the rest of the tag read.
  Bytes cut = asf_file({extended("WM/AlbumTitle", 0, utf16z("Album")), object(ObjectId::content_description,
                        bytes_of(le16(4), le16(0), le16(0), le16(0), le16(0), utf16z("T")))});
  // The terms are the header's head, File Properties, the object's head, the descriptor count, the
  // name length, the name and the type. What follows is the value length, 12 for "Album" with its
  // terminator.
  const size_t value_length_at = 30 + 104 + 24 + 2 + 2 + utf16z("WM/AlbumTitle").size() + 2;
  // The length becomes 127, while only 12 bytes remain in the object.
  cut[value_length_at] = 0x7F;
  std::vector<GenericTag> tags = tags_of(cut);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].warnings().size(), 1u);
  EXPECT_EQ(*tags[0].first_text(ItemKey::track_title), "T");
  // A child whose size leads past the header ends the walk, and a save refuses such a header.
  Bytes past = good;
  // This is the low byte of the size of the first child after File Properties. It turns 72 into
  // 240, so the child at 134 would end at 374, past the header's end at 206.
  past[30 + 104 + 16] = 0xF0;
  SpanSource past_source(past);
  auto layout = asf::read_header(past_source);
  ASSERT_TRUE(layout.ok());
  // Only File Properties is left, although the header's count still says 2.
  EXPECT_EQ(layout->children.size(), 1u);
  EXPECT_FALSE(saved(GenericTag(TagFormat::asf), past).ok());
  // Past a tag object, the read gives the tag and says where the walk stopped; with no tag
  // object before, it still says so.
  const Bytes tagged = extended("WM/AlbumTitle", 0, utf16z("Album"));
  Bytes after_tag = asf_file({tagged, stream_properties(0x0161, 1, 8000, 4000, 16)});
  // The stream object starts at 206 and its size goes from 96 to 240, which leads past the
  // header's end at 302. The tag object before it is intact.
  after_tag[30 + 104 + tagged.size() + 16] = 0xF0;
  FileRead stepped = read_of(after_tag, {});
  ASSERT_EQ(stepped.tags.size(), 1u);
  EXPECT_EQ(*stepped.tags[0].first_text(ItemKey::album_title), "Album");
  // A walk that stops early is a warning of the file read and not of the tag, unlike the cut
  // descriptor above, which the tag itself reports.
  EXPECT_TRUE(stepped.tags[0].warnings().empty());
  // The warning carries the offset of the object with the bad size, here 30 + 104 + 72 = 206.
  EXPECT_EQ(stepped.warnings, (ReadWarnings{{"Asf: Invalid header object size", 30 + 104 + tagged.size()}}));
  FileRead untagged = read_of(past, {});
  EXPECT_TRUE(untagged.tags.empty());
  EXPECT_EQ(untagged.warnings, (ReadWarnings{{"Asf: Invalid header object size", 30 + 104}}));
  // Children of size zero never loop.
  Bytes zero = good;
  // Clears all eight bytes of the size, so a walk that advanced by the stated size would stay at
  // this child.
  for (size_t i = 0; i < 8; ++i) zero[30 + 104 + 16 + i] = 0;
  SpanSource zero_source(zero);
  EXPECT_TRUE(asf::read_header(zero_source).ok());
}

}  // namespace
}  // namespace sonitag
