#include "util/in_place_commit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/commit_gate.h"
#include "util/file_source.h"

namespace sonitag {

namespace {

using Piece = Edit::Piece;

// Bytes compared, and moved, at a time.
constexpr uint64_t kPart = 1 << 20;

// The first and last byte where two views of one length differ, or nothing.
std::optional<std::pair<size_t, size_t>> differing(ByteView a, ByteView b) {
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return std::nullopt;
  size_t first = 0;
  while (a[first] == b[first]) ++first;
  size_t last = a.size() - 1;
  while (a[last] == b[last]) --last;
  return std::pair(first, last);
}

// One part of a kept range that moves: `length` bytes from `from` to `to`.
struct Step {
  uint64_t from;
  uint64_t to;
  uint64_t length;
};

// The moves in an order in which none overwrites bytes a later one still has to read: ranges that
// move toward the start first, from the first, each from its start; then ranges that move toward
// the end, from the last, each from its end. This holds because kept ranges keep their order.
std::vector<Step> move_steps(const Edit& edit) {
  std::vector<Step> steps;
  for (const Piece& piece : edit.pieces()) {
    if (!piece.kept() || piece.at >= piece.from) continue;
    for (uint64_t done = 0; done < piece.length; done += kPart) {
      steps.push_back({piece.from + done, piece.at + done, std::min(kPart, piece.length - done)});
    }
  }
  for (auto it = edit.pieces().rbegin(); it != edit.pieces().rend(); ++it) {
    if (!it->kept() || it->at <= it->from) continue;
    for (uint64_t left = it->length; left > 0;) {
      uint64_t length = std::min(kPart, left);
      left -= length;
      steps.push_back({it->from + left, it->at + left, length});
    }
  }
  return steps;
}

bool keeps_order(const Edit& edit) {
  uint64_t next_from = 0;
  for (const Piece& piece : edit.pieces()) {
    if (!piece.kept()) continue;
    if (piece.from < next_from) return false;
    next_from = piece.from + piece.length;
  }
  return true;
}

// The old bytes no kept range carries along: once overwritten they exist nowhere else.
struct Saved {
  uint64_t offset;
  Bytes bytes;
};

Result<std::vector<Saved>> bytes_not_kept(const Edit& edit, ByteSource& old) {
  std::vector<Saved> saved;
  uint64_t position = 0;
  auto save_until = [&](uint64_t end) -> Status {
    if (end > position) {
      SONITAG_ASSIGN(Bytes bytes, old.read_exact(position, static_cast<size_t>(end - position)));
      saved.push_back({position, std::move(bytes)});
    }
    return {};
  };
  for (const Piece& piece : edit.pieces()) {
    if (!piece.kept()) continue;
    SONITAG_TRY(save_until(piece.from));
    position = piece.from + piece.length;
  }
  SONITAG_TRY(save_until(old.size()));
  return saved;
}

// Moves one part through `buffer`; `read` tells whether the buffer holds the part's bytes.
fs::IoResult<void> move_step(const fs::File& file, const Step& step, Bytes& buffer, bool& read) {
  read = false;
  buffer.resize(static_cast<size_t>(step.length));
  SONITAG_ASSIGN(size_t got, fs::read_at(file, buffer.data(), buffer.size(), step.from));
  if (got != buffer.size()) return fail(IoError::unexpected_eof());
  read = true;
  return fs::write_at(file, buffer, step.to);
}

}  // namespace

Result<std::optional<Run>> single_run(const Edit& edit, ByteSource& old) {
  const uint64_t old_size = old.size();
  if (edit.size() < old_size) return std::optional<Run>();
  for (const Piece& piece : edit.pieces()) {
    if (piece.kept() && piece.at != piece.from) return std::optional<Run>();
  }
  uint64_t first = UINT64_MAX, last = 0;  // the changed bytes: [first, last)
  auto changed = [&](uint64_t begin, uint64_t end) {
    first = std::min(first, begin);
    last = std::max(last, end);
    return first / kAtomicBlock == (last - 1) / kAtomicBlock;
  };
  for (const Piece& piece : edit.pieces()) {
    if (piece.kept()) continue;
    ByteView fresh = edit.new_bytes(piece);
    const uint64_t inside = piece.at < old_size ? std::min(piece.end(), old_size) - piece.at : 0;
    for (uint64_t done = 0; done < inside; done += kPart) {
      size_t part = static_cast<size_t>(std::min(kPart, inside - done));
      SONITAG_ASSIGN(Lent before, old.lend(piece.at + done, part));
      auto differ = differing(before.bytes(), fresh.subspan(static_cast<size_t>(done), part));
      if (differ && !changed(piece.at + done + differ->first, piece.at + done + differ->second + 1)) {
        return std::optional<Run>();
      }
    }
    if (piece.end() > old_size && !changed(std::max(piece.at, old_size), piece.end())) return std::optional<Run>();
  }
  Run run;
  run.old_size = old_size;
  if (first == UINT64_MAX) return std::optional(std::move(run));
  run.offset = first;
  EditSource saved(old, edit);
  SONITAG_ASSIGN(run.bytes, saved.read_exact(first, static_cast<size_t>(last - first)));
  if (first < old_size) {
    SONITAG_ASSIGN(run.old_bytes, old.read_exact(first, static_cast<size_t>(std::min(last, old_size) - first)));
  }
  return std::optional(std::move(run));
}

fs::IoResult<void> write_run(const fs::File& file, const Run& run) {
  if (run.bytes.empty()) return {};
  CommitTicket ticket;
  if (!ticket.granted()) return fail(CommitTicket::exiting_error());
  const uint64_t end = run.offset + run.bytes.size();
  const bool grows = end > run.old_size;
  if (grows) {
    auto reserved = fs::reserve(file, run.old_size, end - run.old_size);
    if (!reserved.ok()) {
      (void)fs::truncate(file, run.old_size);  // lets go of what was reserved
      return reserved;
    }
  }
  auto written = fs::write_at(file, run.bytes, run.offset);
  if (written.ok()) return {};
  (void)fs::write_at(file, run.old_bytes, run.offset);
  if (grows) (void)fs::truncate(file, run.old_size);
  return written;
}

fs::IoResult<void> move_in_place(const fs::File& file, ByteSource& old, const Edit& edit) {
  if (!keeps_order(edit)) return fail(IoError::of_kind(IoKind::unsupported));
  CommitTicket ticket;
  if (!ticket.granted()) return fail(CommitTicket::exiting_error());
  auto saved = bytes_not_kept(edit, old);
  if (!saved.ok()) return fail(io_cause(saved.error()));
  const uint64_t old_size = old.size();
  if (edit.size() > old_size) {
    auto reserved = fs::reserve(file, old_size, edit.size() - old_size);
    if (!reserved.ok()) {
      (void)fs::truncate(file, old_size);
      return reserved;
    }
  }

  const std::vector<Step> steps = move_steps(edit);
  Bytes buffer;
  bool read = false;
  size_t moved = 0;
  fs::IoResult<void> result;
  for (; moved < steps.size(); ++moved) {
    result = move_step(file, steps[moved], buffer, read);
    if (!result.ok()) break;
  }
  // A part whose write failed may have overwritten its own bytes: the buffer still has them.
  const bool part_in_buffer = !result.ok() && read;
  for (const Piece& piece : edit.pieces()) {
    if (!result.ok()) break;
    if (!piece.kept()) result = fs::write_at(file, edit.new_bytes(piece), piece.at);
  }
  if (result.ok() && edit.size() < old_size) result = fs::truncate(file, edit.size());
  if (result.ok()) return {};

  // Back the way it came: the part that failed from the buffer, the moves before it in reverse
  // order, then the bytes no range carried.
  if (part_in_buffer) (void)fs::write_at(file, buffer, steps[moved].from);
  while (moved > 0) {
    const Step& step = steps[--moved];
    (void)move_step(file, {step.to, step.from, step.length}, buffer, read);
  }
  for (const Saved& part : *saved) (void)fs::write_at(file, part.bytes, part.offset);
  (void)fs::truncate(file, old_size);
  return result;
}

}  // namespace sonitag
