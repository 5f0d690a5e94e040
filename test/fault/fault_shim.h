// The controls of the fault shim (libsonitag_fault.so, loaded with LD_PRELOAD). A test finds them
// with dlsym, so that it runs, and skips, without the shim too.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The calls the shim watches.
enum fault_call {
  FAULT_PREAD,
  FAULT_PWRITE,
  FAULT_WRITE,
  FAULT_FALLOCATE,
  FAULT_FTRUNCATE,
  FAULT_COPY,     // copy_file_range, counted on the file copied to
  FAULT_FSYNC,    // fsync and fdatasync of a file
  FAULT_RENAME,   // rename, renameat and renameat2, of a file in the directory
  FAULT_DIRSYNC,  // fsync of a directory
  FAULT_CREATE,   // open with O_CREAT
  FAULT_UNLINK,
  FAULT_LOCK,     // the lock calls of fcntl, and flock
  FAULT_CALL_COUNT
};
// What the failing call does: fail with EIO or ENOSPC; move only half the bytes asked for; end the
// process before the call, as a kill would; move the bytes up to the last page boundary of the file
// in their first half, then end the process, as a kill halfway through the call would; or,
// for a lock call, fail with ENOLCK, as on a file system without locks.
enum fault_kind { FAULT_EIO, FAULT_ENOSPC, FAULT_SHORT, FAULT_EXIT, FAULT_TORN, FAULT_NOLOCK };
// The exit status of a process the shim ended.
enum { FAULT_EXIT_STATUS = 77 + 60 };

// From now on, calls on the files in the directory of `path` (the file, any file a save creates
// beside it, and the directory itself) and in the directory given to fault_watch_also are counted
// per kind of call and logged in order; the `nth` call (from 1) of kind `call` fails as `kind`,
// every one of them when `nth` is -1. An `nth` of 0 only counts. Returns 0, or -1 when the path has
// no directory part.
typedef int (*fault_arm_fn)(const char* path, int call, long nth, int kind);
// Stops counting and failing.
typedef void (*fault_disarm_fn)(void);
// The calls of kind `call` seen since the shim was armed.
typedef long (*fault_count_fn)(int call);
// Watches the files below `directory` too, from the next arming on.
typedef void (*fault_watch_also_fn)(const char* directory);
// The calls seen since the shim was armed, in order: how many, and the kind and path of each.
typedef long (*fault_log_size_fn)(void);
typedef int (*fault_log_entry_fn)(long index, char* path, unsigned long size);
// Calls `hook` before every watched call of kind `call`, with the call's path; calls the hook
// makes are not watched. Nothing is hooked once the shim is armed again or disarmed.
typedef void (*fault_hook_t)(void* argument, const char* path);
typedef void (*fault_hook_fn)(int call, fault_hook_t hook, void* argument);

#ifdef __cplusplus
}
#endif
