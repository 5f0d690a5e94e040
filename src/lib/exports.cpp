// The exported functions, registered in the order in which they appear on the exports object:
// the ten, then readMetadata and writeMetadata with their Buffer forms, then recover. The teardown
// is registered after them.
#include <cstdlib>

#include "lib/call_frame.h"
#include "lib/export_table.h"
#include "lib/module_entry.h"
#include "lib/platform_threads.h"
#include "util/metadata_operations.h"
#include "util/operations.h"
#include "util/recover_operation.h"

namespace sonitag::lib {

namespace {

// Static initializers of one translation unit run in the order of their definitions.
const bool kRegistered[] = {
    register_export({"readTags", "read_tags", call_entry<read_tags, PathArgument>}),
    register_export({"readTagsFromBuffer", "read_tags_from_buffer", call_entry<read_tags_from_buffer, BufferArgument>}),
    register_export({"writeTags", "write_tags", call_entry<write_tags, PathArgument, TagsArgument>}),
    register_export({"writeTagsToBuffer", "write_tags_to_buffer",
                     call_entry<write_tags_to_buffer, BufferArgument, TagsArgument>}),
    register_export({"clearTags", "clear_tags", call_entry<clear_tags, PathArgument>}),
    register_export({"clearTagsToBuffer", "clear_tags_to_buffer", call_entry<clear_tags_to_buffer, BufferArgument>}),
    register_export({"readCoverImageFromBuffer", "read_cover_image_from_buffer",
                     call_entry<read_cover_image_from_buffer, BufferArgument>}),
    register_export({"writeCoverImageToBuffer", "write_cover_image_to_buffer",
                     call_entry<write_cover_image_to_buffer, BufferArgument, BufferArgument>}),
    register_export({"readCoverImageFromFile", "read_cover_image_from_file",
                     call_entry<read_cover_image_from_file, PathArgument>}),
    register_export({"writeCoverImageToFile", "write_cover_image_to_file",
                     call_entry<write_cover_image_to_file, PathArgument, BufferArgument>}),
    register_export({"readMetadata", "read_metadata", call_entry<read_metadata, PathArgument, MetadataOptionsArgument>}),
    register_export({"readMetadataFromBuffer", "read_metadata_from_buffer",
                     call_entry<read_metadata_from_buffer, BufferArgument, MetadataOptionsArgument>}),
    register_export({"writeMetadata", "write_metadata",
                     call_entry<write_metadata, PathArgument, ChangesArgument, WriteOptionsArgument>}),
    register_export({"writeMetadataToBuffer", "write_metadata_to_buffer",
                     call_entry<write_metadata_to_buffer, BufferArgument, ChangesArgument, WriteOptionsArgument>}),
    register_export({"recover", "recover", call_entry<recover, PathArgument>}),
};

void run_teardown() { teardown(); }

// Where the worker threads have been ended before the exit handlers run (Windows), the teardown
// has no pool to stop, and must neither wait for commits that will never finish nor take a lock
// that an ended thread may hold: it is not registered.
const bool kTeardownRegistered = threads_run_at_exit() && std::atexit(run_teardown) == 0;

}  // namespace

}  // namespace sonitag::lib
