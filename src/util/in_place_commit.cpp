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
// Changed bytes this far apart are written as two ranges: an MP4 `moov` whose item list grows
// changes its size field at the start and the items at the end, not the sample tables between.
constexpr uint64_t kApart = 4096;

// The first and one past the last byte where two views of one length differ, or nothing.
std::optional<std::pair<size_t, size_t>> differing(ByteView a, ByteView b) {
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return std::nullopt;
  size_t first = 0;
  while (a[first] == b[first]) ++first;
  size_t last = a.size() - 1;
  while (a[last] == b[last]) --last;
  return std::pair(first, last + 1);
}

using Span = std::pair<uint64_t, uint64_t>;  // [begin, end) of the file

// Adds a changed span, joining it to the last one when they lie less than kApart apart.
void add_span(std::vector<Span>& spans, Span span) {
  if (!spans.empty() && span.first < spans.back().second + kApart) {
    spans.back().second = span.second;
  } else {
    spans.push_back(span);
  }
}

// The parts of a new piece that differ from the old bytes under it, and everything it adds past
// the old end, in file order. Blocks of kApart bytes are compared one after another.
Result<std::vector<Span>> changed_parts(const Edit& edit, const Edit::Piece& piece, ByteSource& old) {
  const uint64_t old_size = old.size();
  std::vector<Span> spans;
  ByteView fresh = edit.new_bytes(piece);
  const uint64_t inside = piece.at < old_size ? std::min(piece.end(), old_size) - piece.at : 0;
  for (uint64_t done = 0; done < inside; done += kPart) {
    const size_t part = static_cast<size_t>(std::min(kPart, inside - done));
    SONITAG_ASSIGN(Lent before, old.lend(piece.at + done, part));
    for (size_t block = 0; block < part; block += kApart) {
      const size_t length = std::min<size_t>(kApart, part - block);
      auto differ = differing(before.bytes().subspan(block, length), fresh.subspan(static_cast<size_t>(done) + block, length));
      const uint64_t at = piece.at + done + block;
      if (differ) add_span(spans, {at + differ->first, at + differ->second});
    }
  }
  if (piece.end() > old_size) add_span(spans, {std::max(piece.at, old_size), piece.end()});
  return spans;
}

IoError appended_meanwhile() {
  return IoError::with_message(IoKind::changed_during_save, "another program wrote to the end of the file during the save");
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
    SONITAG_ASSIGN(std::vector<Span> parts, changed_parts(edit, piece, old));
    for (auto [begin, end] : parts) {
      ByteView fresh = edit.new_bytes(piece).subspan(static_cast<size_t>(begin - piece.at),
                                                    static_cast<size_t>(end - begin));
      WriteRange range;
      range.fresh = range_of(fresh, begin);
      if (begin < plan.old_size) {
        SONITAG_ASSIGN(Lent before, old.lend(begin, static_cast<size_t>(std::min(end, plan.old_size) - begin)));
        range.old_sums = block_sums(before.bytes(), begin);
        plan.old_bytes.push_back(range_of(before.bytes(), begin));
      }
      plan.ranges.push_back(std::move(range));
    }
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
    record.ranges = std::move(plan.ranges);
    SONITAG_ASSIGN(Journal written, Journal::begin(file.opened.own_path, opened.info, std::move(record)));
    journal.emplace(std::move(written));
  }
  const std::vector<WriteRange>& ranges = journal ? journal->record().ranges : plan.ranges;

  SONITAG_ASSIGN(bool unchanged, file.unchanged());
  if (!unchanged) return CommitOutcome::file_changed;  // the record goes with the journal
  auto written = write_ranges(opened.file, ranges, plan.old_size, plan.new_size);
  const bool settled = written.ok() || restore(opened.file, plan).ok();
  // Where the file is neither old nor new, the record stays, for the next call to finish.
  if (journal && settled) journal->end();
  if (journal && !settled) journal->keep();
  if (!written.ok()) return fail(std::move(written).error());
  // What another program appended meanwhile stays, after the new bytes, and the save fails.
  if (!*written) return fail(appended_meanwhile());
  return CommitOutcome::committed;
}

}  // namespace sonitag
