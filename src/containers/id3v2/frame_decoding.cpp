/*
 * Turns stored ID3v2 bytes back into their plain form with two functions that share no state. One
 * drops stuffed zero bytes in a single pass; the other drives zlib in 64 KiB output steps and
 * reports each failure as an error result.
 */
#include "containers/id3v2/frame_decoding.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace sonitag::id3v2 {

Bytes undo_unsynchronisation(ByteView bytes) {
  Bytes out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    // Skips just one zero, so FF 00 00 becomes FF 00. An FF at the very end has no follower and is
    // kept.
    if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) ++i;
  }
  return out;
}

namespace {

LibError decompression_error(std::string cause) {
  return LibError::id3v2("Failed to decompress frame: " + std::move(cause));
}

// Ends the zlib stream whatever way the function returns.
struct InflateStream {
  z_stream stream{};
  bool ready = false;
  ~InflateStream() {
    // inflateEnd may run only on a stream that inflateInit has set up, hence the flag.
    if (ready) inflateEnd(&stream);
  }
};

}  // namespace

Result<Bytes> inflate_frame(ByteView compressed, size_t limit) {
  constexpr size_t kChunk = 64 * 1024;
  InflateStream z;
  if (inflateInit(&z.stream) != Z_OK) return fail(decompression_error("zlib could not be initialised"));
  z.ready = true;

  Bytes out;
  size_t consumed = 0;
  for (;;) {
    // zlib counts in unsigned int; feed the input in pieces that fit.
    if (z.stream.avail_in == 0 && consumed < compressed.size()) {
      size_t piece = std::min<size_t>(compressed.size() - consumed, UINT_MAX);
      z.stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
      z.stream.avail_in = static_cast<uInt>(piece);
      consumed += piece;
    }
    size_t before = out.size();
    out.resize(before + kChunk);
    z.stream.next_out = out.data() + before;
    z.stream.avail_out = static_cast<uInt>(kChunk);
    int status = inflate(&z.stream, Z_NO_FLUSH);
    // Trims the chunk to what inflate wrote: with 100 bytes of avail_out left, 65436 stay.
    out.resize(before + (kChunk - z.stream.avail_out));
    // Tested before the end of the stream, so an oversized last chunk fails too. The buffer passes
    // the limit by at most one chunk.
    if (out.size() > limit) return fail(decompression_error("the data exceeds its declared size"));
    if (status == Z_STREAM_END) return out;
    if (status == Z_NEED_DICT || status == Z_DATA_ERROR) return fail(decompression_error("invalid zlib data"));
    if (status == Z_MEM_ERROR) return fail(decompression_error("out of memory"));
    bool no_input_left = z.stream.avail_in == 0 && consumed == compressed.size();
    // Z_BUF_ERROR means only that no progress was possible; it is final once all input has been
    // fed.
    if (status == Z_BUF_ERROR && no_input_left) return fail(decompression_error("the zlib stream ends early"));
    if (status != Z_OK && status != Z_BUF_ERROR) return fail(decompression_error("invalid zlib data"));
  }
}

}  // namespace sonitag::id3v2
