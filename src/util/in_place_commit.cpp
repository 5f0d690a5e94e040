#include "util/in_place_commit.h"

#include <algorithm>
#include <cstring>

#include "util/commit_gate.h"
#include "util/file_source.h"
#include "util/journal.h"

namespace sonitag {

namespace {

// Bytes compared at a time.
constexpr uint64_t kPart = 1 << 20;

// The first and one past the last byte where two views of one length differ, or nothing.
std::optional<std::pair<size_t, size_t>> differing(ByteView a, ByteView b) {
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return std::nullopt;
  size_t first = 0;
  while (a[first] == b[first]) ++first;
  size_t last = a.size() - 1;
  while (a[last] == b[last]) --last;
  return std::pair(first, last + 1);
}

// The part of a new piece that differs from the old bytes under it, and everything it adds past
// the old end: [begin, end), or nothing.
Result<std::optional<std::pair<uint64_t, uint64_t>>> changed_part(const Edit& edit, const Edit::Piece& piece,
                                                                   ByteSource& old) {
  const uint64_t old_size = old.size();
  uint64_t begin = UINT64_MAX, end = 0;
  ByteView fresh = edit.new_bytes(piece);
  const uint64_t inside = piece.at < old_size ? std::min(piece.end(), old_size) - piece.at : 0;
  for (uint64_t done = 0; done < inside; done += kPart) {
    size_t part = static_cast<size_t>(std::min(kPart, inside - done));
    SONITAG_ASSIGN(Lent before, old.lend(piece.at + done, part));
    auto differ = differing(before.bytes(), fresh.subspan(static_cast<size_t>(done), part));
    if (!differ) continue;
    begin = std::min(begin, piece.at + done + differ->first);
    end = piece.at + done + differ->second;
  }
  if (piece.end() > old_size) {
    begin = std::min(begin, std::max(piece.at, old_size));
    end = piece.end();
  }
  if (begin == UINT64_MAX) return std::optional<std::pair<uint64_t, uint64_t>>();
  return std::optional(std::pair(begin, end));
}

IoError appended_meanwhile() {
  return IoError::with_message(IoKind::interrupted, "another program wrote to the end of the file during the save");
}

ByteRange range_of(ByteView bytes, uint64_t offset) { return {offset, Bytes(bytes.begin(), bytes.end())}; }

// Puts the old bytes back and the old size, durably.
fs::IoResult<void> restore(const fs::File& file, const InPlacePlan& plan) {
  for (const ByteRange& range : plan.old_bytes) SONITAG_TRY(fs::write_at(file, range.bytes, range.offset));
  SONITAG_TRY(fs::truncate(file, plan.old_size));
  return fs::sync(file);
}

}  // namespace

bool InPlacePlan::within_one_block() const {
  if (new_size < old_size || ranges.empty()) return new_size == old_size;
  uint64_t first = UINT64_MAX, last = 0;
  for (const WriteRange& range : ranges) {
    first = std::min(first, range.fresh.offset);
    last = std::max(last, range.fresh.end());
  }
  return first / kAtomicBlock == (last - 1) / kAtomicBlock;
}

Result<std::optional<InPlacePlan>> in_place_plan(const Edit& edit, ByteSource& old) {
  for (const Edit::Piece& piece : edit.pieces()) {
    if (piece.kept() && piece.at != piece.from) return std::optional<InPlacePlan>();
  }
  InPlacePlan plan;
  plan.old_size = old.size();
  plan.new_size = edit.size();
  for (const Edit::Piece& piece : edit.pieces()) {
    if (piece.kept()) continue;
    SONITAG_ASSIGN(auto part, changed_part(edit, piece, old));
    if (!part) continue;
    auto [begin, end] = *part;
    ByteView fresh = edit.new_bytes(piece).subspan(static_cast<size_t>(begin - piece.at),
                                                  static_cast<size_t>(end - begin));
    WriteRange range{range_of(fresh, begin), {}};
    if (begin < plan.old_size) {
      SONITAG_ASSIGN(Lent before, old.lend(begin, static_cast<size_t>(std::min(end, plan.old_size) - begin)));
      range.old_sums = block_sums(before.bytes(), begin);
      plan.old_bytes.push_back(range_of(before.bytes(), begin));
    }
    plan.ranges.push_back(std::move(range));
  }
  // What the file loses at its end is kept too, to go back.
  if (plan.new_size < plan.old_size) {
    const uint64_t cut = plan.old_size - plan.new_size;
    if (cut > (uint64_t{64} << 20)) return std::optional<InPlacePlan>();  // too much to hold: replace
    SONITAG_ASSIGN(Lent lost, old.lend(plan.new_size, static_cast<size_t>(cut)));
    plan.old_bytes.push_back(range_of(lost.bytes(), plan.new_size));
  }
  return std::optional(std::move(plan));
}

fs::IoResult<bool> write_ranges(const fs::File& file, const std::vector<WriteRange>& ranges, uint64_t old_size,
                                uint64_t new_size) {
  if (new_size > old_size) SONITAG_TRY(fs::reserve(file, old_size, new_size - old_size));
  for (const WriteRange& range : ranges) SONITAG_TRY(fs::write_at(file, range.fresh.bytes, range.fresh.offset));
  SONITAG_TRY(fs::sync(file));
  // Bytes another program appended meanwhile are kept, not cut off, and the write fails.
  SONITAG_ASSIGN(fs::FileInfo now, fs::info_of(file));
  if (now.size != std::max(old_size, new_size)) return false;
  if (new_size < old_size) {
    SONITAG_TRY(fs::truncate(file, new_size));
    SONITAG_TRY(fs::sync(file));
  }
  return true;
}

fs::IoResult<CommitOutcome> commit_in_place(const LockedFile& file, InPlacePlan plan) {
  CommitTicket ticket;  // a write in place that has begun is finished even while the process exits
  if (!ticket.granted()) return fail(CommitTicket::exiting_error());
  const OpenedFile& opened = file.opened;
  std::optional<Journal> journal;
  if (!plan.within_one_block()) {
    JournalRecord record;
    record.kind = JournalRecord::Kind::write;
    record.target = {opened.info.device, opened.info.inode, plan.old_size, opened.info.modified_ns, plan.new_size};
    record.path = file.opened.own_path;
    record.ranges = std::move(plan.ranges);
    SONITAG_ASSIGN(Journal written, Journal::begin(journal_places(file.opened.own_path, opened.info), opened.info,
                                                   std::move(record)));
    journal.emplace(std::move(written));
  }
  const std::vector<WriteRange>& ranges = journal ? journal->record().ranges : plan.ranges;

  WriteLock write_lock(opened.file);
  SONITAG_TRY(write_lock.take());
  SONITAG_ASSIGN(bool unchanged, file.unchanged());
  if (!unchanged) return CommitOutcome::file_changed;  // the record goes with the journal
  auto written = write_ranges(opened.file, ranges, plan.old_size, plan.new_size);
  const bool settled = written.ok() || restore(opened.file, plan).ok();
  // The record goes before readers may look again; where the file is neither old nor new, it
  // stays, for the next call to finish.
  if (journal && settled) journal->end();
  if (journal && !settled) journal->keep();
  if (!written.ok()) return fail(std::move(written).error());
  // What another program appended meanwhile stays, after the new bytes, and the save fails.
  if (!*written) return fail(appended_meanwhile());
  return CommitOutcome::committed;
}

}  // namespace sonitag
