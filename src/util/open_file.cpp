#include "util/open_file.h"

#include <cerrno>

namespace sonitag {

namespace {

// The file itself, and the path of its own name: a last part that is a link is followed by
// resolving it, which costs nothing for the paths that are not links.
fs::IoResult<std::pair<fs::File, std::string>> open_own(const std::string& path, fs::Access access) {
  auto file = fs::open_existing_not_link(path, access);
  if (file.ok()) return std::pair(std::move(file).value(), path);
  if (file.error().os_error() != ELOOP) return fail(std::move(file).error());
  SONITAG_ASSIGN(std::string resolved, fs::resolve(path));
  SONITAG_ASSIGN(fs::File followed, fs::open_existing(resolved, access));
  return std::pair(std::move(followed), std::move(resolved));
}

}  // namespace

Expected<OpenedFile, OpenFailure> open_regular(const std::string& path, fs::Access access) {
  auto opened = open_own(path, access);
  if (!opened.ok()) return fail(OpenFailure{std::move(opened).error()});
  auto& [file, own_path] = *opened;
  auto info = fs::info_of(file);
  if (!info.ok()) return fail(OpenFailure{std::move(info).error()});
  if (!info->regular) return fail(OpenFailure{IoError::from_errno(EISDIR, "open"), true});
  return OpenedFile{std::move(file), *info, std::move(own_path)};
}

}  // namespace sonitag
