// The controls of the fault shim (libsonitag_fault.so, loaded with LD_PRELOAD). A test finds them
// with dlsym, so that it runs, and skips, without the shim too.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The calls the shim can fail.
enum fault_call {
  FAULT_PREAD,
  FAULT_PWRITE,
  FAULT_WRITE,
  FAULT_FALLOCATE,
  FAULT_FTRUNCATE,
  FAULT_COPY,    // copy_file_range, counted on the file copied to
  FAULT_FSYNC,   // fsync and fdatasync
  FAULT_RENAME,  // rename and renameat, of a file in the directory
  FAULT_CALL_COUNT
};
// What the failing call does: fail with EIO or ENOSPC, or move only half the bytes asked for.
enum fault_kind { FAULT_EIO, FAULT_ENOSPC, FAULT_SHORT };

// From now on, calls on the files in the directory of `path` (the file and any file a save
// creates beside it) are counted per kind of call; the `nth` call (from 1) of kind `call` fails as
// `kind`. An `nth` of 0 only counts. Returns 0, or -1 when the path has no directory part.
typedef int (*fault_arm_fn)(const char* path, int call, long nth, int kind);
// Stops counting and failing.
typedef void (*fault_disarm_fn)(void);
// The calls of kind `call` seen since the shim was armed.
typedef long (*fault_count_fn)(int call);

#ifdef __cplusplus
}
#endif
