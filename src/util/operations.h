// The ten operations. Each runs on a worker thread, takes its own copies of the caller's bytes,
// and ends with its result or the message of the step that failed.
#pragma once

#include <optional>
#include <string>

#include "containers/bytes.h"
#include "containers/result.h"
#include "util/api_record.h"
#include "util/failure.h"

namespace sonitag {

// An operation's failure: the message the caller's Error carries, and its reason.
template <class T>
using OpResult = Expected<T, OpFailure>;

OpResult<ApiAudioTags> read_tags(const std::string& path);
OpResult<ApiAudioTags> read_tags_from_buffer(Bytes audio);

OpResult<void> write_tags(const std::string& path, const ApiAudioTags& tags);
OpResult<Bytes> write_tags_to_buffer(Bytes audio, const ApiAudioTags& tags);

OpResult<void> clear_tags(const std::string& path);
OpResult<Bytes> clear_tags_to_buffer(Bytes audio);

OpResult<std::optional<PictureBytes>> read_cover_image_from_buffer(Bytes audio);
OpResult<Bytes> write_cover_image_to_buffer(Bytes audio, Bytes image);
OpResult<std::optional<PictureBytes>> read_cover_image_from_file(const std::string& path);
OpResult<void> write_cover_image_to_file(const std::string& path, Bytes image);

}  // namespace sonitag
