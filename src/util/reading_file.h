// Reading a file's tags as one save left them: never a file halfway through a write in place,
// and never before what a killed save left is settled.
#pragma once

#include <functional>
#include <string>

#include "util/failure.h"
#include "util/open_file.h"

namespace sonitag {

// What a read gives, or why the file could not be opened for it.
template <class T>
using Read = Expected<Expected<T, OpFailure>, OpenFailure>;

// Opens the regular file at `path` and calls `read` with it; then, where a record of a change in
// place may wait beside the file, settles it (which needs the right to write the file) and reads
// again, and where the file changed while it was read (a save wrote it in place meanwhile), reads
// again. After a few tries it reads while no save may write the file. Reads take no lock in the
// common case: one look at the two places of a record and at the file's size and time, after.
template <class T>
Read<T> read_settled(const std::string& path, const std::function<Expected<T, OpFailure>(const OpenedFile&)>& read);

namespace detail {
// Whether a read of the file stands: `again` where a record may wait (it is settled first) or the
// file changed while it was read.
enum class AfterRead { as_read, again };
Expected<AfterRead, OpenFailure> check_after_read(const std::string& path, const OpenedFile& file);
// Opens the file for the last try, which waits for a save under way and holds the save lock shared.
Expected<OpenedFile, OpenFailure> open_while_no_save(const std::string& path);
}  // namespace detail

template <class T>
Read<T> read_settled(const std::string& path, const std::function<Expected<T, OpFailure>(const OpenedFile&)>& read) {
  constexpr int kTries = 3;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    auto opened = open_regular(path, fs::Access::read);
    if (!opened.ok()) return fail(std::move(opened).error());
    Expected<T, OpFailure> result = read(*opened);
    auto after = detail::check_after_read(path, *opened);
    if (!after.ok()) return fail(std::move(after).error());
    if (*after == detail::AfterRead::as_read) return result;
  }
  auto opened = detail::open_while_no_save(path);
  if (!opened.ok()) return fail(std::move(opened).error());
  return read(*opened);
}

}  // namespace sonitag
