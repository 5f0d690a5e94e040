// Opening the audio input of an operation and reading its tags.
#pragma once

#include <optional>
#include <string>

#include "containers/byte_source.h"
#include "containers/generic_tag.h"
#include "containers/io_error.h"

namespace sonitag {

// An open file descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens an existing file for reading only, never creating or truncating it.
Expected<FileHandle, IoError> open_for_reading(const std::string& path);
// Opens an existing file for reading and writing, never creating or truncating it.
Expected<FileHandle, IoError> open_for_saving(const std::string& path);
// Opens a file for reading and writing, creating it (permissions 0666 less the umask) if needed.
Expected<FileHandle, IoError> open_or_create(const std::string& path);

// The whole content of an open file.
Expected<Bytes, IoError> read_whole_file(int fd);

// Why reading the audio failed; an I/O error seen on the way is kept for the callers that report it.
struct ReadAudioFailure {
  enum class Step { identify, read } step;
  std::optional<IoError> io;
  std::string message() const;
};

// Identifies the container kind and reads every tag of the source.
Expected<AudioTagSet, ReadAudioFailure> read_audio(ByteSource& source);

// The first tag of the set whose format is the container kind's primary tag format.
GenericTag* primary_tag(AudioTagSet& set);

}  // namespace sonitag
