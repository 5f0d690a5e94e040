/*
 * Names a tag format for display; the ape and id3v2 values carry no version here, so each gets a
 * fixed one.
 */
#include "containers/stored_tag.h"

namespace sonitag {

std::string stored_format_name(TagFormat format) {
  switch (format) {
    case TagFormat::ape: return "APEv2";
    case TagFormat::id3v1: return "ID3v1";
    case TagFormat::id3v2: return "ID3v2.4";
    case TagFormat::mp4_ilst: return "MP4 item list";
    case TagFormat::vorbis_comments: return "Vorbis comments";
    case TagFormat::riff_info: return "RIFF INFO";
    case TagFormat::aiff_text: return "AIFF text";
  }
  return {};
}

}  // namespace sonitag
