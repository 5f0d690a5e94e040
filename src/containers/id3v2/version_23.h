// What version 2.3 of the tag layout makes of what version 2.4 keeps otherwise: the recording date
// as its year ("TYER"), day ("TDAT") and time ("TIME") frames, the original date as its year
// ("TORY"), and no UTF-8, which version 2.3 does not have.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "containers/bytes.h"

namespace sonitag::id3v2 {

// A date text ("2004-03-14T10:30") as the frames of version 2.3 hold it: the year ("2004"), the
// day and month ("1403") and the hour and minute ("1030"), each where the date has it. A text
// that does not begin with a year is kept whole as the year.
struct DateFrames {
  std::string year;
  std::optional<std::string> day_month;
  std::optional<std::string> hour_minute;
};
DateFrames date_frames(std::string_view date);

// The identifier version 2.3 gives a frame of version 2.4 that it names otherwise ("TIPL" is
// "IPLS"), or the identifier itself.
std::string_view v23_frame_id(std::string_view id);

// The body of a frame kept as bytes, for a tag of version 2.3: a comment, lyrics or URL frame whose
// texts are UTF-8 has them in UTF-16 (or ISO-8859-1 where they fit). Every other body as it is.
Bytes body_for_v23(std::string_view id, ByteView body);

}  // namespace sonitag::id3v2
