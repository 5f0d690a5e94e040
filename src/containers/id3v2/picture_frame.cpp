#include "containers/id3v2/picture_frame.h"

#include <array>

#include "containers/picture_data.h"
#include "containers/id3v2/text_codec.h"
#include "containers/text_encoding.h"

namespace sonitag::id3v2 {

namespace {

struct V22Format {
  std::string_view letters;
  PictureFormat::Type type;
};

// Exactly these letters, upper case only.
constexpr std::array<V22Format, 2> kV22Formats = {{{"JPG", PictureFormat::Type::jpeg},
                                                   {"PNG", PictureFormat::Type::png}}};

Result<std::optional<PictureFormat>> read_v22_format(ByteReader& reader) {
  auto letters = reader.take(3);
  if (!letters) return fail(LibError::of(LibErrorKind::bad_picture));
  for (const V22Format& format : kV22Formats) {
    if (text_of(*letters) == format.letters) return std::optional(PictureFormat::of(format.type));
  }
  return fail(LibError::id3v2("Picture: Found unexpected format \"" + utf8_lossy(*letters) + "\""));
}

Result<std::optional<PictureFormat>> read_mime_format(ByteReader& reader) {
  // The MIME text is Latin-1 whatever the frame's encoding.
  std::optional<std::string> mime = TextDecoder(Encoding::latin1).take_terminated(reader);
  if (!mime) return fail(LibError::of(LibErrorKind::bad_picture));
  if (mime->empty()) return std::optional<PictureFormat>();
  return std::optional(parse_mime_text(*mime));
}

// The mime text and the description end at a zero byte, so a text given with one inside would
// end there and leave the rest to be read as picture type and data: it is cut there instead.
std::string_view up_to_zero(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

Result<EmbeddedPicture> decode_picture_frame(ByteView body, bool v22_layout, PictureData pictures) {
  ByteReader reader(body);
  std::optional<Encoding> encoding = read_encoding(reader);
  if (!encoding) return fail(LibError::of(LibErrorKind::bad_picture));

  EmbeddedPicture picture;
  SONITAG_ASSIGN(picture.format, v22_layout ? read_v22_format(reader) : read_mime_format(reader));
  auto kind = reader.read_u8();
  if (!kind) return fail(LibError::of(LibErrorKind::bad_picture));
  picture.kind = *kind;
  std::optional<std::string> description = TextDecoder(*encoding).take_terminated(reader);
  if (!description) return fail(LibError::of(LibErrorKind::bad_picture));
  if (!description->empty()) picture.description = std::move(*description);
  keep_picture_data(picture, reader.rest(), pictures);
  return picture;
}

std::string_view written_description(const EmbeddedPicture& picture) {
  return picture.description ? up_to_zero(*picture.description) : std::string_view();
}

Bytes picture_frame_head(const EmbeddedPicture& picture, uint8_t major) {
  return picture_frame_head(picture, major, written_description(picture));
}

Bytes picture_frame_head(const EmbeddedPicture& picture, uint8_t major, std::string_view description) {
  Encoding encoding = encoding_for(major, {description});
  Bytes body;
  ByteWriter out(body);
  out.put_u8(static_cast<uint8_t>(encoding));
  if (picture.format) {
    // Read back as Latin-1, so written as Latin-1 whenever that can hold it.
    std::string mime(up_to_zero(mime_text(*picture.format)));
    if (is_latin1(mime)) out.put_bytes(utf8_to_latin1(mime));
    else out.put_text(mime);
  }
  out.put_u8(0);
  out.put_u8(picture.kind);
  put_encoded(out, encoding, description, true);
  return body;
}

}  // namespace sonitag::id3v2
