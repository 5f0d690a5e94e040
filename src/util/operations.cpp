// Placeholder until the operations land.
#include "util/operations.h"
#include "util/file_commit.h"

namespace sonitag {

namespace {
// The one message of every operation below; each call copies it into a string of its own.
const char* kNotYet = "Failed to read audio file";
}

// The parameters have no names because none is looked at: no path is opened, no buffer is read,
// and each call ends at once with the failure, whatever it is given.
OpResult<ApiAudioTags> read_tags(const std::string&) { return fail(std::string(kNotYet)); }
OpResult<ApiAudioTags> read_tags_from_buffer(Bytes) { return fail(std::string(kNotYet)); }
OpResult<void> write_tags(const std::string&, const ApiAudioTags&) { return fail(std::string(kNotYet)); }
OpResult<Bytes> write_tags_to_buffer(Bytes, const ApiAudioTags&) { return fail(std::string(kNotYet)); }
OpResult<void> clear_tags(const std::string&) { return fail(std::string(kNotYet)); }
OpResult<Bytes> clear_tags_to_buffer(Bytes) { return fail(std::string(kNotYet)); }
OpResult<std::optional<Bytes>> read_cover_image_from_buffer(Bytes) { return fail(std::string(kNotYet)); }
OpResult<Bytes> write_cover_image_to_buffer(Bytes, Bytes) { return fail(std::string(kNotYet)); }
OpResult<std::optional<Bytes>> read_cover_image_from_file(const std::string&) { return fail(std::string(kNotYet)); }
OpResult<void> write_cover_image_to_file(const std::string&, Bytes) { return fail(std::string(kNotYet)); }
// Returns at once: no operation above starts a commit, so none is left to finish.
void finish_commits_for_exit() {}

}  // namespace sonitag
