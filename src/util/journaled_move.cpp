#include "util/journaled_move.h"

#include "util/commit_gate.h"
#include "util/file_source.h"
#include "util/journal.h"

namespace sonitag {

namespace {

using Direction = MoveSlot::Direction;

// The bytes of a step, and so the memory a move holds and the room of its record's slots.
constexpr uint64_t kStepLength = 4 << 20;

// The old bytes no kept range carries along: once overwritten they exist nowhere else.
Result<std::vector<ByteRange>> bytes_not_kept(const Edit& edit, ByteSource& old) {
  std::vector<ByteRange> saved;
  uint64_t position = 0;
  auto save_until = [&](uint64_t end) -> Status {
    if (end > position) {
      SONITAG_ASSIGN(Bytes bytes, old.read_exact(position, static_cast<size_t>(end - position)));
      saved.push_back({position, std::move(bytes)});
    }
    return {};
  };
  for (const Edit::Piece& piece : edit.pieces()) {
    if (!piece.kept()) continue;
    SONITAG_TRY(save_until(piece.from));
    position = piece.from + piece.length;
  }
  SONITAG_TRY(save_until(old.size()));
  return saved;
}

fs::IoResult<Bytes> read_step(const fs::File& file, uint64_t offset, uint64_t length) {
  Bytes bytes(static_cast<size_t>(length));
  SONITAG_ASSIGN(size_t got, fs::read_at(file, bytes.data(), bytes.size(), offset));
  if (got != bytes.size()) return fail(IoError::unexpected_eof());
  return bytes;
}

// One step under the record: its bytes are in a slot before any of them is written, and written
// for good before the next slot is.
class Mover {
 public:
  Mover(const fs::File& file, const fs::File& journal, const JournalRecord& record)
      : file_(file), journal_(journal), record_(record), steps_(move_steps(*record.edit, record.step_length)) {}

  const std::vector<MoveStep>& steps() const { return steps_; }

  // Moves step `index` in `direction` with `bytes`, the step's bytes read from where they are.
  fs::IoResult<void> step(Direction direction, size_t index, Bytes bytes) {
    MoveSlot slot{++sequence_, direction, static_cast<uint32_t>(index), std::move(bytes)};
    SONITAG_TRY(write_slot(journal_, record_, slot));
    last_ = std::move(slot);
    return write_step();
  }

  // Writes the bytes of the last slot where its step puts them, durably.
  fs::IoResult<void> write_step() const {
    const MoveStep& step = steps_[last_->step];
    SONITAG_TRY(fs::write_at(file_, last_->bytes, last_->direction == Direction::forward ? step.to : step.from));
    return fs::sync(file_);
  }

  void resume_from(MoveSlot slot) {
    sequence_ = slot.sequence;
    last_ = std::move(slot);
  }
  const std::optional<MoveSlot>& last() const { return last_; }

 private:
  const fs::File& file_;
  const fs::File& journal_;
  const JournalRecord& record_;
  std::vector<MoveStep> steps_;
  uint64_t sequence_ = 0;
  std::optional<MoveSlot> last_;
};

// Forward from step `first`, then the new pieces and the new size.
fs::IoResult<void> forward(Mover& mover, const fs::File& file, const JournalRecord& record, size_t first) {
  const std::vector<MoveStep>& steps = mover.steps();
  for (size_t index = first; index < steps.size(); ++index) {
    SONITAG_ASSIGN(Bytes bytes, read_step(file, steps[index].from, steps[index].length));
    SONITAG_TRY(mover.step(Direction::forward, index, std::move(bytes)));
  }
  const Edit& edit = *record.edit;
  for (const Edit::Piece& piece : edit.pieces()) {
    if (!piece.kept()) SONITAG_TRY(fs::write_at(file, edit.new_bytes(piece), piece.at));
  }
  if (edit.size() < edit.old_size()) SONITAG_TRY(fs::truncate(file, edit.size()));
  return fs::sync(file);
}

// Back over the first `count` steps, from the last of them (whose bytes `pending` holds, when it
// was under way), then the old bytes no range carried and the old size.
fs::IoResult<void> back(Mover& mover, const fs::File& file, const JournalRecord& record, size_t count,
                        std::optional<Bytes> pending) {
  const std::vector<MoveStep>& steps = mover.steps();
  for (size_t index = count; index-- > 0;) {
    Bytes bytes;
    if (pending) {
      bytes = std::move(*pending);
      pending.reset();
    } else {
      SONITAG_ASSIGN(bytes, read_step(file, steps[index].to, steps[index].length));
    }
    SONITAG_TRY(mover.step(Direction::back, index, std::move(bytes)));
  }
  for (const ByteRange& range : record.saved) SONITAG_TRY(fs::write_at(file, range.bytes, range.offset));
  SONITAG_TRY(fs::truncate(file, record.edit->old_size()));
  return fs::sync(file);
}

}  // namespace

std::vector<MoveStep> move_steps(const Edit& edit, uint64_t step_length) {
  std::vector<MoveStep> steps;
  for (const Edit::Piece& piece : edit.pieces()) {
    if (!piece.kept() || piece.at >= piece.from) continue;
    for (uint64_t done = 0; done < piece.length; done += step_length) {
      steps.push_back({piece.from + done, piece.at + done, std::min(step_length, piece.length - done)});
    }
  }
  for (auto it = edit.pieces().rbegin(); it != edit.pieces().rend(); ++it) {
    if (!it->kept() || it->at <= it->from) continue;
    for (uint64_t left = it->length; left > 0;) {
      uint64_t length = std::min(step_length, left);
      left -= length;
      steps.push_back({it->from + left, it->at + left, length});
    }
  }
  return steps;
}

bool keeps_order(const Edit& edit) {
  uint64_t next_from = 0;
  for (const Edit::Piece& piece : edit.pieces()) {
    if (!piece.kept()) continue;
    if (piece.from < next_from) return false;
    next_from = piece.from + piece.length;
  }
  return true;
}

MoveOutcome run_move(const fs::File& file, const fs::File& journal, const JournalRecord& record,
                     std::optional<MoveSlot> resume) {
  CommitTicket ticket;  // a move that has begun is finished even while the process exits
  if (!ticket.granted()) return {fail(CommitTicket::exiting_error()), false};
  Mover mover(file, journal, record);
  if (resume && resume->step >= mover.steps().size()) return {fail(IoError::of_kind(IoKind::invalid_data)), false};
  const Edit& edit = *record.edit;
  if (edit.size() > edit.old_size()) {
    auto reserved = fs::reserve(file, edit.old_size(), edit.size() - edit.old_size());
    if (!reserved.ok() && !resume) {
      (void)fs::truncate(file, edit.old_size());  // lets go of what was reserved
      return {std::move(reserved), true};
    }
  }

  fs::IoResult<void> result;
  if (!resume) {
    result = forward(mover, file, record, 0);
  } else {
    // The step under way is written again from its slot; then the move goes on the way it went.
    const Direction direction = resume->direction;
    const size_t step = resume->step;
    mover.resume_from(std::move(*resume));
    result = mover.write_step();
    if (result.ok() && direction == Direction::back) {
      result = back(mover, file, record, step, std::nullopt);
      // Nothing is left to go back from a failure on the way back: the record finishes it later.
      return {std::move(result), result.ok()};
    }
    if (result.ok()) result = forward(mover, file, record, step + 1);
  }
  if (result.ok()) return {std::move(result), true};

  // Back the way it came, from the newest step (maybe cut short: its slot has its bytes). Before
  // the first slot nothing of the file was written.
  const std::optional<MoveSlot>& last = mover.last();
  if (!last) {
    (void)fs::truncate(file, edit.old_size());
    return {std::move(result), true};
  }
  if (last->direction == Direction::back) return {std::move(result), false};
  auto undone = back(mover, file, record, size_t{last->step} + 1, last->bytes);
  return {std::move(result), undone.ok()};
}

fs::IoResult<CommitOutcome> commit_by_moving(const LockedFile& file, ByteSource& old, Edit edit) {
  if (!keeps_order(edit)) return fail(IoError::of_kind(IoKind::unsupported));
  const fs::FileInfo& info = file.opened.info;
  JournalRecord record;
  record.kind = JournalRecord::Kind::move;
  record.target = {info.device, info.inode, info.size, info.modified_ns, edit.size()};
  auto saved = bytes_not_kept(edit, old);
  if (!saved.ok()) return fail(io_cause(saved.error()));
  record.saved = std::move(saved).value();
  record.step_length = kStepLength;
  record.edit = std::move(edit);
  SONITAG_ASSIGN(Journal journal, Journal::begin(file.opened.own_path, info, std::move(record)));

  SONITAG_ASSIGN(bool unchanged, file.unchanged());
  if (!unchanged) return CommitOutcome::file_changed;  // the record goes with the journal
  MoveOutcome moved = run_move(file.opened.file, journal.file(), journal.record(), std::nullopt);
  if (moved.settled) {
    journal.end();
  } else {
    journal.keep();  // the file is neither old nor new: the next call finishes it
  }
  if (!moved.result.ok()) return fail(std::move(moved.result).error());
  return CommitOutcome::committed;
}

}  // namespace sonitag
