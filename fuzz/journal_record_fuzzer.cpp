// The record of a change in place, as a later call reads it: from a file that anyone who may write
// in the directory can have made. It reads as no record, or as one whose every size lies within
// it; its slots read as none or as one of the record's steps; its ranges are judged old or new.
#include <sys/mman.h>
#include <unistd.h>

#include "util/journal_record.h"

using namespace sonitag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int memory = memfd_create("record", 0);
  if (memory < 0 || ftruncate(memory, 0) != 0) return 0;
  if (size > 0 && pwrite(memory, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  fs::File file(dup(memory));
  auto record = read_record(file);
  if (!record.ok() || !*record) return 0;
  if ((*record)->kind == JournalRecord::Kind::move) {
    (void)read_newest_slot(file, **record);
  } else {
    for (const WriteRange& range : (*record)->ranges) (void)parts_old_or_new(range, ByteView(data, size), (*record)->target.old_size);
  }
  return 0;
}
