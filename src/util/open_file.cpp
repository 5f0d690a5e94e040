#include "util/open_file.h"

#include <cerrno>

namespace sonitag {

Expected<OpenedFile, OpenFailure> open_regular(const std::string& path, fs::Access access) {
  auto file = fs::open_existing(path, access);
  if (!file.ok()) return fail(OpenFailure{std::move(file).error()});
  auto info = fs::info_of(*file);
  if (!info.ok()) return fail(OpenFailure{std::move(info).error()});
  if (!info->regular) return fail(OpenFailure{IoError::from_errno(EISDIR), true});
  return OpenedFile{std::move(file).value(), *info};
}

}  // namespace sonitag
