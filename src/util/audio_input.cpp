#include "util/audio_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "containers/identify.h"
#include "containers/read_tag_set.h"

namespace sonitag {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) close(fd_);
}

namespace {

Expected<FileHandle, IoError> open_path(const std::string& path, int flags, mode_t mode = 0) {
  if (path.find('\0') != std::string::npos) return fail(IoError::nul_in_path());
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(IoError::from_errno(errno));
  return FileHandle(fd);
}

std::optional<IoError> io_error_of(const LibError& error) {
  if (error.kind() == LibErrorKind::io_failure) return error.io_error();
  return std::nullopt;
}

}  // namespace

Expected<FileHandle, IoError> open_for_reading(const std::string& path) { return open_path(path, O_RDONLY); }
Expected<FileHandle, IoError> open_for_saving(const std::string& path) { return open_path(path, O_RDWR); }
Expected<FileHandle, IoError> open_or_create(const std::string& path) { return open_path(path, O_RDWR | O_CREAT, 0666); }

Expected<Bytes, IoError> read_whole_file(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(IoError::from_errno(errno));
  // The size is a hint only: the file may change while it is read.
  Bytes bytes(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0);
  size_t done = 0;
  while (true) {
    if (done == bytes.size()) bytes.resize(done + (1 << 16));
    ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno));
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

std::string ReadAudioFailure::message() const {
  return step == Step::identify ? "Failed to guess file type" : "Failed to read audio file";
}

Expected<AudioTagSet, ReadAudioFailure> read_audio(ByteSource& source) {
  auto kind = identify(source);
  if (!kind.ok()) return fail(ReadAudioFailure{ReadAudioFailure::Step::identify, io_error_of(kind.error())});
  if (!kind.value()) return fail(ReadAudioFailure{ReadAudioFailure::Step::read, std::nullopt});
  auto set = read_tag_set(source, **kind);
  if (!set.ok()) return fail(ReadAudioFailure{ReadAudioFailure::Step::read, io_error_of(set.error())});
  return std::move(set).value();
}

GenericTag* primary_tag(AudioTagSet& set) { return set.find(primary_tag_format(set.kind)); }

}  // namespace sonitag
