#include "util/file_commit.h"

#include "util/file_source.h"
#include "util/in_place_commit.h"
#include "util/replacement_commit.h"

namespace sonitag {

fs::IoResult<void> commit(const LockedFile& file, ByteSource& old, const Edit& edit) {
  if (edit.changes_nothing()) return {};
  auto run = single_run(edit, old);
  if (!run.ok()) return fail(io_cause(run.error()));
  if (*run) return write_run(file.opened.file, **run);
  SONITAG_ASSIGN(bool replaced, replace_file(file, edit));
  if (replaced) return {};
  return move_in_place(file.opened.file, old, edit);
}

}  // namespace sonitag
