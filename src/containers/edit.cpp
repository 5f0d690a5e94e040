/*
 * Builds the new content of a file as an ordered list of pieces and reads it back without first
 * assembling it. Every append goes through push, which puts the piece at the end of the content so
 * far, so pieces lie in order with no gaps and none empty; the binary searches rest on that. Two
 * successive edits fold into one over the first one's old content, and EditSource serves ranges
 * from the old source and the edit's blocks.
 */
#include "containers/edit.h"

#include <algorithm>
#include <cstring>

namespace sonitag {

namespace {

// New bytes at least this long keep their own buffer instead of being copied into block 0.
constexpr size_t kOwnBlockSize = 4096;
// Kept ranges are copied in parts of at most this size, so that a file source never reads a
// whole file into one buffer of its own.
constexpr size_t kCopyPart = 1 << 20;

LibError missing_bytes() { return LibError::io(IoError::unexpected_eof()); }

}  // namespace

// Block 0 exists from the start, since the copying add writes into it without a check.
Edit::Edit(uint64_t old_size) : old_size_(old_size), blocks_(1) {}

Edit Edit::unchanged(uint64_t old_size) {
  Edit edit(old_size);
  edit.keep(0, old_size);
  return edit;
}

Edit Edit::splice(uint64_t old_size, uint64_t offset, uint64_t removed, Bytes inserted) {
  Edit edit(old_size);
  edit.keep(0, offset);
  edit.add(std::move(inserted));
  edit.keep_rest(offset + removed);
  return edit;
}

void Edit::push(Piece piece) {
  if (piece.length == 0) return;
  piece.at = size_;
  size_ += piece.length;
  if (!pieces_.empty()) {
    Piece& last = pieces_.back();
    // Keeping 0 to 100 and then 100 to 150 leaves one piece of 150 bytes; changes_nothing relies
    // on this to find an untouched file as a single piece.
    if (last.block == piece.block && last.from + last.length == piece.from) {
      last.length += piece.length;
      return;
    }
  }
  pieces_.push_back(piece);
}

void Edit::keep(uint64_t offset, uint64_t length) {
  // The offset is tested first so that the subtraction cannot wrap. An offset past the end given
  // to keep_rest arrives with a wrapped length and is refused here too.
  if (offset > old_size_ || length > old_size_ - offset) {
    valid_ = false;
    return;
  }
  push({0, length, offset, kOldContent});
}

void Edit::add(ByteView bytes) {
  Bytes& small = blocks_[0];
  // The piece records an offset and not a pointer, because block 0 may move as it grows.
  uint64_t from = small.size();
  small.insert(small.end(), bytes.begin(), bytes.end());
  push({0, bytes.size(), from, 0});
}

void Edit::add(Bytes&& bytes) {
  if (bytes.size() < kOwnBlockSize) return add(ByteView(bytes));
  uint64_t length = bytes.size();
  blocks_.push_back(std::move(bytes));
  push({0, length, 0, static_cast<uint32_t>(blocks_.size() - 1)});
}

ByteView Edit::new_bytes(const Piece& piece) const {
  return ByteView(blocks_[piece.block]).subspan(static_cast<size_t>(piece.from), static_cast<size_t>(piece.length));
}

bool Edit::changes_nothing() const {
  if (pieces_.empty()) return old_size_ == 0;
  const Piece& only = pieces_.front();
  return pieces_.size() == 1 && only.kept() && only.from == 0 && only.length == old_size_;
}

Edit Edit::compose(Edit first, Edit next) {
  Edit result(first.old_size_);
  result.valid_ = first.valid_ && next.valid_ && next.old_size_ == first.size_;
  if (!result.valid_) return result;
  result.blocks_ = std::move(first.blocks_);
  // The blocks of `next` go behind those of `first`: if `first` has two, block 0 of `next` becomes
  // block 2.
  const uint32_t shift = static_cast<uint32_t>(result.blocks_.size());
  for (Bytes& block : next.blocks_) result.blocks_.push_back(std::move(block));

  const std::vector<Piece>& under = first.pieces_;
  for (const Piece& piece : next.pieces_) {
    if (!piece.kept()) {
      result.push({0, piece.length, piece.from, piece.block + shift});
      continue;
    }
    // A range of the first edit's new content: the pieces of the first edit it covers.
    uint64_t at = piece.from;
    const uint64_t end = piece.from + piece.length;
    auto it = std::upper_bound(under.begin(), under.end(), at, [](uint64_t offset, const Piece& p) { return offset < p.at; });
    // The search gives the first piece that starts past `at`, so the one before holds it. With
    // pieces 0 to 100 and 100 to 130, a kept range 90 to 120 becomes 10 bytes of the first and 20
    // of the second.
    for (--it; at < end; ++it) {
      const uint64_t within = at - it->at;
      const uint64_t length = std::min(end, it->end()) - at;
      result.push({0, length, it->from + within, it->block});
      at += length;
    }
  }
  return result;
}

Result<Bytes> Edit::apply(ByteSource& old) const {
  Bytes out;
  out.reserve(static_cast<size_t>(size_));
  for (const Piece& piece : pieces_) {
    if (!piece.kept()) {
      ByteView bytes = new_bytes(piece);
      out.insert(out.end(), bytes.begin(), bytes.end());
      continue;
    }
    for (uint64_t done = 0; done < piece.length;) {
      size_t part = static_cast<size_t>(std::min<uint64_t>(kCopyPart, piece.length - done));
      SONITAG_ASSIGN(Lent bytes, old.lend(piece.from + done, part));
      out.insert(out.end(), bytes.bytes().begin(), bytes.bytes().end());
      done += part;
    }
  }
  return out;
}

// `offset` must be below size(), so that some piece starts at or before it.
size_t EditSource::piece_at(uint64_t offset) const {
  const std::vector<Edit::Piece>& pieces = edit_.pieces();
  auto it = std::upper_bound(pieces.begin(), pieces.end(), offset,
                             [](uint64_t at, const Edit::Piece& p) { return at < p.at; });
  return static_cast<size_t>(it - pieces.begin()) - 1;
}

Result<Bytes> EditSource::read_at(uint64_t offset, size_t n) {
  if (offset >= size()) return Bytes{};
  // A read past the end is cut short: 50 bytes asked at 90 of 100 give 10.
  const uint64_t end = offset + std::min<uint64_t>(n, size() - offset);
  Bytes out;
  out.reserve(static_cast<size_t>(end - offset));
  for (size_t i = piece_at(offset); offset < end; ++i) {
    const Edit::Piece& piece = edit_.pieces()[i];
    const uint64_t within = offset - piece.at;
    const size_t length = static_cast<size_t>(std::min(end, piece.end()) - offset);
    if (piece.kept()) {
      SONITAG_ASSIGN(Lent bytes, old_.lend(piece.from + within, length));
      out.insert(out.end(), bytes.bytes().begin(), bytes.bytes().end());
    } else {
      ByteView bytes = edit_.new_bytes(piece).subspan(static_cast<size_t>(within), length);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    offset += length;
  }
  return out;
}

Result<Lent> EditSource::lend(uint64_t offset, size_t n) {
  if (offset > size() || n > size() - offset) return fail(missing_bytes());
  // An empty range may start at size(), where there is no piece to look up.
  if (n == 0) return Lent(ByteView{});
  const Edit::Piece& piece = edit_.pieces()[piece_at(offset)];
  // A range over several pieces does not lie in one buffer, so it cannot be lent directly from one
  // of them.
  if (offset + n > piece.end()) return ByteSource::lend(offset, n);
  const uint64_t within = offset - piece.at;
  if (piece.kept()) return old_.lend(piece.from + within, n);
  return Lent(edit_.new_bytes(piece).subspan(static_cast<size_t>(within), n));
}

}  // namespace sonitag
