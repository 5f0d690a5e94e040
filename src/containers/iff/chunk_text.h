// The texts of RIFF INFO items and AIFF text chunks. Their formats say ASCII; files in the wild
// hold UTF-8 or ISO-8859-1, often with a terminating zero byte.
#pragma once

#include <string>

#include "containers/bytes.h"

namespace sonitag::iff {

// The text before the first zero byte: UTF-8 when it is valid UTF-8, else ISO-8859-1.
std::string text_of_chunk(ByteView data);

}  // namespace sonitag::iff
