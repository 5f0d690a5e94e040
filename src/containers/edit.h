// A new version of a file described by what it keeps and what it adds: the new content as a list
// of pieces, each a range of the old content or new bytes. Writers return edits, so that a save
// never copies the audio into memory, and the commit knows exactly which bytes are new.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/byte_source.h"

namespace sonitag {

class Edit {
 public:
  static constexpr uint32_t kOldContent = UINT32_MAX;

  // `length` bytes at `at` of the new content, taken from `from` of the old content (block
  // kOldContent) or of one of the edit's blocks of new bytes.
  struct Piece {
    uint64_t at;
    uint64_t length;
    uint64_t from;
    uint32_t block;
    bool kept() const { return block == kOldContent; }
    uint64_t end() const { return at + length; }
  };

  // Nothing yet: pieces are appended in the order of the new content.
  explicit Edit(uint64_t old_size);
  // The old content as it is.
  static Edit unchanged(uint64_t old_size);
  // The old content with `removed` bytes at `offset` replaced by `inserted`.
  static Edit splice(uint64_t old_size, uint64_t offset, uint64_t removed, Bytes inserted);

  // Appends a range of the old content; ranges that continue the previous piece join it. A range
  // past the end of the old content is not kept, and marks the edit as not valid.
  void keep(uint64_t offset, uint64_t length);
  // Appends the old content from `offset` to its end.
  void keep_rest(uint64_t offset) { keep(offset, old_size_ - offset); }
  // Appends new bytes: small ones are copied, a whole buffer is taken as it is.
  void add(ByteView bytes);
  void add(Bytes&& bytes);

  uint64_t old_size() const { return old_size_; }
  uint64_t size() const { return size_; }
  const std::vector<Piece>& pieces() const { return pieces_; }
  // The bytes of a piece that is not kept.
  ByteView new_bytes(const Piece& piece) const;
  // True when the new content is the old content.
  bool changes_nothing() const;
  // False when a writer kept a range the old content does not have.
  bool valid() const { return valid_; }

  // One edit of the old content that makes what `next`, an edit of this edit's new content,
  // makes. Both are used up.
  static Edit compose(Edit first, Edit next);

  // The new content, in one allocation; kept ranges are read from `old`.
  Result<Bytes> apply(ByteSource& old) const;

 private:
  void push(Piece piece);

  uint64_t old_size_;
  uint64_t size_ = 0;
  bool valid_ = true;
  std::vector<Piece> pieces_;
  // Block 0 collects the small additions; larger buffers are blocks of their own.
  std::vector<Bytes> blocks_;
};

// The new content of an edit, read as a file: the next writer of a save reads through it.
class EditSource final : public ByteSource {
 public:
  EditSource(ByteSource& old, const Edit& edit) : old_(old), edit_(edit) {}
  uint64_t size() const override { return edit_.size(); }
  Result<Bytes> read_at(uint64_t offset, size_t n) override;
  Result<Lent> lend(uint64_t offset, size_t n) override;

 private:
  // The index of the piece that holds byte `offset` of the new content.
  size_t piece_at(uint64_t offset) const;

  ByteSource& old_;
  const Edit& edit_;
};

}  // namespace sonitag
