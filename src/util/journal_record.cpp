/*
 * Turns a change record into bytes and back, and keeps the two slots that follow a move's record.
 * write_record sends header, path, entries and checksum through RecordOut and syncs them;
 * read_record checks header and checksum before it parses the entries, and gives nothing for bytes
 * that do not fit. A slot's position is not stored: write_slot and read_newest_slot compute it
 * from the record, so both need the record as it was written. A change to what write_record puts
 * in the body must also be made in body_size and read_record.
 */
#include "util/journal_record.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace sonitag {

namespace {

constexpr char kMagic[8] = {'S', 'N', 'T', 'G', 'J', 'R', 'N', 'L'};
constexpr uint32_t kVersion = 1;
// Eight bytes of magic, two u32, six u64, four u32 and one u64: 8 + 8 + 48 + 16 + 8 = 88, in the
// order write_record puts them.
constexpr size_t kHeaderSize = 88;
constexpr uint32_t kSlotMagic = 0x534C4F54;  // "SLOT"
constexpr size_t kSlotHeaderSize = 28;       // magic, sequence, direction, step, length
constexpr uint64_t kSlotAlignment = 4096;
// Entry headers: a range's offset and length; a piece's flag and two numbers.
constexpr size_t kRangeHeader = 16;
constexpr size_t kPieceHeader = 17;

// Continues the checksum `crc`, so one sum can be built over several calls starting from 0; empty
// bytes leave it unchanged.
uint32_t crc_of(uint32_t crc, ByteView bytes) {
  constexpr size_t kPart = 1u << 30;  // zlib counts in unsigned int
  for (size_t done = 0; done < bytes.size(); done += kPart) {
    size_t part = std::min(kPart, bytes.size() - done);
    crc = static_cast<uint32_t>(crc32(crc, bytes.data() + done, static_cast<uInt>(part)));
  }
  return crc;
}

// Calls part(begin, end) with file offsets, cut at multiples of 512 in the file, not in the range:
// offset 500 and length 600 give 500-512, 512-1024 and 1024-1100. A length of 0 gives no call.
template <class Part>
void for_each_block_part(uint64_t offset, uint64_t length, Part part) {
  for (uint64_t at = offset; at < offset + length;) {
    uint64_t end = std::min(offset + length, (at / WriteRange::kSumBlock + 1) * WriteRange::kSumBlock);
    part(at, end);
    at = end;
  }
}

uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// What a record's body holds, in bytes: the path and the entries.
uint64_t body_size(const JournalRecord& record) {
  // Must add up to exactly what write_record puts between header and checksum: it is stored as the
  // body length and decides where the slots start. The lone 4 is the count of old sums, which take
  // 4 bytes each.
  uint64_t size = record.path.size();
  for (const WriteRange& range : record.ranges) {
    size += kRangeHeader + range.fresh.bytes.size() + 4 + 4 * range.old_sums.size();
  }
  if (record.edit) {
    for (const Edit::Piece& piece : record.edit->pieces()) size += kPieceHeader + (piece.kept() ? 0 : piece.length);
  }
  for (const ByteRange& range : record.saved) size += kRangeHeader + range.bytes.size();
  return size;
}

// The + 4 is the checksum. A body of 100 bytes ends at 88 + 100 + 4 = 192, so the slots start at
// 4096.
uint64_t slots_at(const JournalRecord& record) { return align_up(kHeaderSize + body_size(record) + 4, kSlotAlignment); }
// A step of 4 MiB needs 28 + 4194304 + 4 = 4194336 bytes and gets 4198400.
uint64_t slot_size(const JournalRecord& record) { return align_up(kSlotHeaderSize + record.step_length + 4, kSlotAlignment); }

// Writes a record from its start, keeping the checksum of what it wrote; small pieces are
// gathered, large ones written as they are.
class RecordOut {
 public:
  explicit RecordOut(const fs::File& file) : file_(file) {}
  void put(ByteView bytes) {
    crc_ = crc_of(crc_, bytes);
    if (bytes.size() < kGathered) {
      ByteWriter(pending_).put_bytes(bytes);
      if (pending_.size() >= kGathered) flush();
      return;
    }
    // What was gathered comes earlier in the file, so it goes out before the large piece.
    flush();
    write(bytes);
  }
  void put_u32(uint32_t v) { put_number(v, 4); }
  void put_u64(uint64_t v) { put_number(v, 8); }
  fs::IoResult<void> finish() {
    uint32_t crc = crc_;
    put_u32(crc);
    flush();
    return std::move(result_);
  }

 private:
  static constexpr size_t kGathered = 64 * 1024;
  void put_number(uint64_t v, size_t width) {
    uint8_t bytes[8];
    for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
    put(ByteView(bytes, width));
  }
  void flush() {
    write(pending_);
    pending_.clear();
  }
  void write(ByteView bytes) {
    // After a first failure nothing more is written and finish hands that error back, so callers
    // of put have nothing to check.
    if (!result_.ok() || bytes.empty()) return;
    result_ = fs::write_at(file_, bytes, at_);
    at_ += bytes.size();
  }
  const fs::File& file_;
  uint64_t at_ = 0;
  uint32_t crc_ = 0;
  Bytes pending_;
  fs::IoResult<void> result_;
};

void put_range(RecordOut& out, const ByteRange& range) {
  out.put_u64(range.offset);
  out.put_u64(range.bytes.size());
  out.put(range.bytes);
}

std::optional<ByteRange> take_range(ByteReader& in) {
  auto offset = in.read_u64_be();
  auto length = in.read_u64_be();
  // The length is compared with what is left before the copy, so a wrong one cannot ask for a huge
  // allocation.
  if (!offset || !length || *length > in.remaining()) return std::nullopt;
  auto bytes = in.take(static_cast<size_t>(*length));
  return ByteRange{*offset, Bytes(bytes->begin(), bytes->end())};
}

std::optional<Edit> take_edit(ByteReader& in, uint32_t count, uint64_t old_size) {
  Edit edit(old_size);
  for (uint32_t i = 0; i < count; ++i) {
    auto kept = in.read_u8();
    auto first = in.read_u64_be();
    auto length = in.read_u64_be();
    if (!kept || !first || !length) return std::nullopt;
    // A kept piece names old bytes by their offset and carries none; with another flag `first` is
    // ignored and the new bytes follow.
    if (*kept == 1) {
      edit.keep(*first, *length);
    } else if (*length <= in.remaining()) {
      auto bytes = in.take(static_cast<size_t>(*length));
      edit.add(Bytes(bytes->begin(), bytes->end()));
    } else {
      return std::nullopt;
    }
  }
  if (!edit.valid()) return std::nullopt;
  return edit;
}

}  // namespace

std::vector<uint32_t> block_sums(ByteView bytes, uint64_t offset) {
  std::vector<uint32_t> sums;
  for_each_block_part(offset, bytes.size(), [&](uint64_t begin, uint64_t end) {
    sums.push_back(crc_of(0, bytes.subspan(static_cast<size_t>(begin - offset), static_cast<size_t>(end - begin))));
  });
  return sums;
}

bool parts_old_or_new(const WriteRange& range, ByteView current, uint64_t old_size) {
  const ByteRange& fresh = range.fresh;
  // How much of the range replaces old bytes: 100 bytes at offset 1000 with an old size of 1050
  // give 50. A range wholly past the old end gives 0.
  const uint64_t below_old = fresh.offset < old_size ? std::min(fresh.end(), old_size) - fresh.offset : 0;
  if (range.old_sums != block_sums(current.first(std::min<size_t>(current.size(), below_old)), fresh.offset)) {
    // Not all old: each part must be old or new on its own.
    size_t k = 0;
    bool fits = true;
    for_each_block_part(fresh.offset, below_old, [&](uint64_t begin, uint64_t end) {
      const size_t at = static_cast<size_t>(begin - fresh.offset), length = static_cast<size_t>(end - begin);
      if (!fits || at + length > current.size()) {
        fits = false;
        return;
      }
      ByteView now = current.subspan(at, length);
      const bool is_new = std::equal(now.begin(), now.end(), fresh.bytes.begin() + static_cast<std::ptrdiff_t>(at));
      // k runs along with the parts, so old_sums must hold one sum for each part in this order.
      fits = is_new || (k < range.old_sums.size() && crc_of(0, now) == range.old_sums[k]);
      ++k;
    });
    if (!fits) return false;
  }
  // Past the old end: what the file has there is the start of the new bytes.
  const size_t have = current.size() > below_old ? current.size() - static_cast<size_t>(below_old) : 0;
  // Bytes of the range that the file does not have yet are left out of the comparison: they count
  // as not written.
  const size_t grown = std::min(have, fresh.bytes.size() - static_cast<size_t>(below_old));
  return std::equal(current.begin() + static_cast<std::ptrdiff_t>(below_old),
                    current.begin() + static_cast<std::ptrdiff_t>(below_old + grown),
                    fresh.bytes.begin() + static_cast<std::ptrdiff_t>(below_old));
}

// A change from 1000 to 1500 bytes that stopped at 1200 still matches. The modified time is not
// compared, as the change itself moves it.
bool JournalTarget::matches(const fs::FileInfo& info) const {
  return info.device == device && info.inode == inode && info.size >= std::min(old_size, new_size) &&
         info.size <= std::max(old_size, new_size);
}

fs::IoResult<void> write_record(const fs::File& file, const JournalRecord& record) {
  if (record.kind == JournalRecord::Kind::move) {
    // The room of the slots, taken now: the move never waits for space it cannot get.
    const uint64_t end = slots_at(record) + 2 * slot_size(record);
    SONITAG_TRY(fs::reserve(file, 0, end));
    // Gives the file its full length, so both slots have their fixed place from the start; one not
    // yet written fails the magic check in read_newest_slot.
    SONITAG_TRY(fs::truncate(file, end));
  }
  RecordOut out(file);
  out.put(ByteView(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic));
  out.put_u32(kVersion);
  out.put_u32(static_cast<uint32_t>(record.kind));
  out.put_u64(record.target.device);
  out.put_u64(record.target.inode);
  out.put_u64(record.target.old_size);
  out.put_u64(static_cast<uint64_t>(record.target.old_modified_ns));
  out.put_u64(record.target.new_size);
  out.put_u64(record.step_length);
  out.put_u32(static_cast<uint32_t>(record.path.size()));
  // One count serves both kinds; read_record takes it as ranges or as pieces, depending on the
  // kind.
  out.put_u32(static_cast<uint32_t>(record.edit ? record.edit->pieces().size() : record.ranges.size()));
  out.put_u32(static_cast<uint32_t>(record.saved.size()));
  out.put_u32(0);
  out.put_u64(body_size(record));
  out.put(view_of(record.path));
  for (const WriteRange& range : record.ranges) {
    put_range(out, range.fresh);
    out.put_u32(static_cast<uint32_t>(range.old_sums.size()));
    for (uint32_t sum : range.old_sums) out.put_u32(sum);
  }
  if (record.edit) {
    for (const Edit::Piece& piece : record.edit->pieces()) {
      out.put(ByteView(reinterpret_cast<const uint8_t*>(piece.kept() ? "\1" : "\0"), 1));
      out.put_u64(piece.kept() ? piece.from : 0);
      out.put_u64(piece.length);
      if (!piece.kept()) out.put(record.edit->new_bytes(piece));
    }
  }
  for (const ByteRange& range : record.saved) put_range(out, range);
  SONITAG_TRY(out.finish());
  return fs::sync(file);
}

fs::IoResult<std::optional<JournalRecord>> read_record(const fs::File& file) {
  using Found = std::optional<JournalRecord>;
  SONITAG_ASSIGN(fs::FileInfo info, fs::info_of(file));
  uint8_t header_bytes[kHeaderSize];
  SONITAG_ASSIGN(size_t got, fs::read_at(file, header_bytes, kHeaderSize, 0));
  if (got != kHeaderSize || std::memcmp(header_bytes, kMagic, sizeof kMagic) != 0) return Found();
  ByteReader header(ByteView(header_bytes, kHeaderSize));
  header.skip(sizeof kMagic);
  const uint32_t version = *header.read_u32_be();
  JournalRecord record;
  record.kind = static_cast<JournalRecord::Kind>(*header.read_u32_be());
  record.target.device = *header.read_u64_be();
  record.target.inode = *header.read_u64_be();
  record.target.old_size = *header.read_u64_be();
  record.target.old_modified_ns = static_cast<int64_t>(*header.read_u64_be());
  record.target.new_size = *header.read_u64_be();
  // Held to 1 GiB below, as read_newest_slot allocates a whole slot of this length.
  record.step_length = *header.read_u64_be();
  const uint32_t path_length = *header.read_u32_be();
  const uint32_t entries = *header.read_u32_be();
  const uint32_t saved = *header.read_u32_be();
  header.skip(4);
  const uint64_t body_length = *header.read_u64_be();
  // In the check below body_length is first compared alone, so that adding header and checksum to
  // it does not wrap around.
  const bool known_kind = record.kind == JournalRecord::Kind::write || record.kind == JournalRecord::Kind::move;
  // The sizes are checked against the record's own size before anything is allocated.
  if (version != kVersion || !known_kind || body_length > info.size || kHeaderSize + body_length + 4 > info.size ||
      record.step_length > (uint64_t{1} << 30)) {
    return Found();
  }

  Bytes body(static_cast<size_t>(body_length) + 4);
  SONITAG_ASSIGN(got, fs::read_at(file, body.data(), body.size(), kHeaderSize));
  if (got != body.size()) return Found();
  // Header first, then body, as write_record summed them. The last four bytes are the stored sum
  // and stay out.
  uint32_t crc = crc_of(crc_of(0, ByteView(header_bytes, kHeaderSize)), ByteView(body).first(body.size() - 4));
  ByteReader stored_crc(ByteView(body).last(4));
  if (crc != *stored_crc.read_u32_be()) return Found();

  ByteReader in(ByteView(body).first(body.size() - 4));
  auto path = in.take(path_length);
  if (!path) return Found();
  record.path = std::string(text_of(*path));
  if (record.kind == JournalRecord::Kind::write) {
    for (uint32_t i = 0; i < entries; ++i) {
      auto range = take_range(in);
      auto sums = in.read_u32_be();
      // Dividing what is left by 4 avoids the overflow of multiplying a large count, and makes
      // sure of each read in the loop below.
      if (!range || !sums || *sums > in.remaining() / 4) return Found();
      WriteRange write{std::move(*range), {}};
      for (uint32_t k = 0; k < *sums; ++k) write.old_sums.push_back(*in.read_u32_be());
      record.ranges.push_back(std::move(write));
    }
  } else {
    record.edit = take_edit(in, entries, record.target.old_size);
    // A step length of 0 would keep the loops of move_steps from advancing. The edit must also
    // produce the size that JournalTarget::matches compares with.
    if (!record.edit || record.edit->size() != record.target.new_size || record.step_length == 0) return Found();
  }
  for (uint32_t i = 0; i < saved; ++i) {
    auto range = take_range(in);
    if (!range) return Found();
    record.saved.push_back(std::move(*range));
  }
  // Bytes left over mean that the counts and the body length disagree.
  if (!in.at_end()) return Found();
  return Found(std::move(record));
}

fs::IoResult<void> write_slot(const fs::File& file, const JournalRecord& record, const MoveSlot& slot) {
  Bytes bytes;
  bytes.reserve(kSlotHeaderSize + slot.bytes.size() + 4);
  ByteWriter out(bytes);
  out.put_u32_be(kSlotMagic);
  out.put_u64_be(slot.sequence);
  out.put_u32_be(static_cast<uint32_t>(slot.direction));
  out.put_u32_be(slot.step);
  out.put_u64_be(slot.bytes.size());
  out.put_bytes(slot.bytes);
  out.put_u32_be(crc_of(0, bytes));
  // Steps alternate between the slots, so the one before stays whole while this one is written:
  // sequence 5 goes to slot 1 and leaves 4 in slot 0. A write cut short costs only the new slot.
  const uint64_t at = slots_at(record) + (slot.sequence % 2) * slot_size(record);
  SONITAG_TRY(fs::write_at(file, bytes, at));
  return fs::sync(file);
}

fs::IoResult<std::optional<MoveSlot>> read_newest_slot(const fs::File& file, const JournalRecord& record) {
  std::optional<MoveSlot> newest;
  for (uint64_t which = 0; which < 2; ++which) {
    Bytes bytes(static_cast<size_t>(slot_size(record)));
    SONITAG_ASSIGN(size_t got, fs::read_at(file, bytes.data(), bytes.size(), slots_at(record) + which * bytes.size()));
    ByteReader in(ByteView(bytes).first(got));
    auto magic = in.read_u32_be();
    auto sequence = in.read_u64_be();
    auto direction = in.read_u32_be();
    auto step = in.read_u32_be();
    auto length = in.read_u64_be();
    // The length comes last and needs 8 bytes, so having it means the fields before it were there
    // too. The parity test drops a slot that does not belong in this place.
    if (!magic || *magic != kSlotMagic || !length || *length > record.step_length || *length + 4 > in.remaining() ||
        *sequence % 2 != which || *direction > 1) {
      continue;
    }
    auto content = in.take(static_cast<size_t>(*length));
    auto crc = in.read_u32_be();
    // A slot cut short while it was written fails here, and the other one stands.
    if (crc_of(0, ByteView(bytes).first(kSlotHeaderSize + content->size())) != *crc) continue;
    // With sequence 6 in slot 0 and 5 in slot 1 the second is skipped; with 4 and 5 it replaces
    // the first.
    if (newest && newest->sequence > *sequence) continue;
    newest = MoveSlot{*sequence, static_cast<MoveSlot::Direction>(*direction), *step,
                      Bytes(content->begin(), content->end())};
  }
  return newest;
}

}  // namespace sonitag
