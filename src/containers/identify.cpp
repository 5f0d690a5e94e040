#include "containers/identify.h"

#include "containers/container_table.h"
#include "containers/id3v2/tag_header.h"
#include "containers/mpeg/frame_sync.h"

namespace sonitag {

namespace {

using Kind = std::optional<ContainerKind>;
using Test = Signature::Test;

// Calls `visit(kind, signature)` for every signature of `test`, in the order of the rows, until it
// gives a kind.
template <class Visit>
Kind first_of(Test test, Visit visit) {
  for (const ContainerRow& row : container_rows()) {
    for (const Signature& signature : row.signatures.list()) {
      if (signature.test != test) continue;
      if (Kind kind = visit(row.kind, signature)) return kind;
    }
  }
  return std::nullopt;
}

// The kind of a frame sync whose second byte is `second`.
Kind kind_of_sync(uint8_t second) {
  return first_of(Test::frame_sync, [&](ContainerKind kind, const Signature& signature) {
    return signature.sync(second) ? Kind(kind) : std::nullopt;
  });
}

// The kind of the family whose magic the window starts with, and whether there is such a family:
// a file it claims is of one of its kinds or of none.
struct FamilyVerdict {
  bool claimed = false;
  Kind kind;
};

FamilyVerdict family_verdict(ByteView w) {
  FamilyVerdict verdict;
  verdict.kind = first_of(Test::family, [&](ContainerKind kind, const Signature& signature) {
    if (w.size() < signature.window || !starts_with(w, signature.magic)) return Kind();
    verdict.claimed = true;
    return signature.text.empty() || equals_at(w, signature.at, signature.text) ? Kind(kind) : std::nullopt;
  });
  return verdict;
}

Kind general_match(ByteView w) {
  return first_of(Test::general, [&](ContainerKind kind, const Signature& signature) {
    return w.size() >= signature.window && equals_at(w, signature.at, signature.text) ? Kind(kind) : std::nullopt;
  });
}

// What follows a leading ID3v2 tag that starts at offset 0: a kind whose magic comes right after
// the tag (as far as its header declares it), else a frame sync within the junk search limit.
Result<Kind> after_id3v2(ByteSource& source, ByteView w) {
  uint64_t end = id3v2::kHeaderSize + uint64_t{id3v2::declared_size(w).body_size};
  SONITAG_ASSIGN(Bytes head, source.read_at(end, kAfterId3v2Size));
  head.resize(kAfterId3v2Size, 0);
  Kind kind = first_of(Test::after_id3v2, [&](ContainerKind candidate, const Signature& signature) {
    return starts_with(head, signature.text) ? Kind(candidate) : std::nullopt;
  });
  if (kind) return kind;

  SONITAG_ASSIGN(Bytes junk, source.read_at(end, mpeg::kJunkSearchLimit));
  for (size_t i = 1; i < junk.size(); ++i) {
    if (junk[i - 1] == 0xFF && mpeg::is_frame_sync(junk[i])) return kind_of_sync(junk[i]);
  }
  return Kind();
}

// A kind whose stream the file carries beside others, when the family whose magic the window starts
// with finds any: the first stream, in file order, that a kind claims.
Result<Kind> multiplexed_stream(ByteSource& source, ByteView w) {
  StreamHeads streams = nullptr;
  first_of(Test::multiplexed, [&](ContainerKind, const Signature& signature) {
    if (!streams && starts_with(w, signature.magic)) streams = signature.streams;
    return Kind();
  });
  if (!streams) return Kind();
  SONITAG_ASSIGN(std::vector<Bytes> heads, streams(source, kStreamHeadSize));
  for (const Bytes& head : heads) {
    Kind kind = first_of(Test::multiplexed, [&](ContainerKind candidate, const Signature& signature) {
      return starts_with(w, signature.magic) && starts_with(head, signature.text) ? Kind(candidate) : std::nullopt;
    });
    if (kind) return kind;
  }
  return Kind();
}

}  // namespace

Result<Kind> identify(ByteSource& source) {
  SONITAG_ASSIGN(Bytes window, source.read_at(0, kSignatureWindow));
  ByteView w(window);
  if (w.empty()) return Kind();
  FamilyVerdict family = family_verdict(w);
  if (family.kind) return family.kind;
  if (family.claimed) return multiplexed_stream(source, w);
  if (w.size() >= 2 && w[0] == 0xFF && mpeg::is_frame_sync(w[1])) return kind_of_sync(w[1]);
  if (Kind kind = general_match(w)) return kind;
  if (w.size() >= id3v2::kHeaderSize && id3v2::has_magic(w)) return after_id3v2(source, w);
  return Kind();
}

}  // namespace sonitag
