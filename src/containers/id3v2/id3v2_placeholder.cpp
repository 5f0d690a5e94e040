// Stands in for the ID3v2 module until it lands: no tag is ever found or written.
#include "containers/id3v2/id3v2.h"
namespace sonitag::id3v2 {
Result<std::optional<uint64_t>> tag_size_at(ByteSource&, uint64_t) { return std::optional<uint64_t>(); }
Result<std::optional<GenericTag>> read_leading_tag(ByteSource&) { return std::optional<GenericTag>(); }
Result<GenericTag> parse_tag(ByteView) { return GenericTag(TagFormat::id3v2); }
Result<Bytes> build_tag(const GenericTag&) { return Bytes{}; }
Result<Bytes> replace_leading_tag(ByteView, const Bytes& d) { return d; }
}
