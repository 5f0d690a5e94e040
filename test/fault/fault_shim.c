// A small LD_PRELOAD shim that makes a chosen call on the files of one directory fail, or end the
// process, so that the tests can see what a failing disk or a kill does to a save: the reads and
// writes of the file, the space it reserves, its truncation, the copy, sync and rename of a new
// file beside it, the records of a write in place, the directory's sync and the locks. It logs the
// calls in order, and can run a test's hook before a call, to change the file meanwhile.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "fault_shim.h"

// The interposed C library calls work out which path they touch, from their argument or through
// /proc/self/fd, and ask fault_for_path for a verdict. It counts and logs the call if its path is
// watched, runs the hook, and answers -1 or a fault kind. The wrapper then sets errno and fails,
// cuts the byte count, ends the process, or passes the call to the next definition of the same
// name. Tests arm first, since arming resets the counters, the log and the hook; the counts and
// the log stay readable after disarming. A mutex guards the counts and the log across threads.
#define EXPORT __attribute__((visibility("default")))
// Calls past this many are still counted and can still fail, but are no longer logged.
#define LOG_CAPACITY 8192

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
// Atomic so that, while nothing is armed, a wrapper can pass a call on after one load, without
// taking the lock.
static atomic_int armed;
// Kept with its trailing slash, so that the prefix match for "/tmp/t/" does not take in
// "/tmp/t2/audio".
static char armed_dir[PATH_MAX];
static size_t armed_dir_length;
static char also_dir[PATH_MAX];
static int fail_call;
// Counted from 1; -1 fails each call of the kind, and 0 matches none, which arms the shim just to
// count and log.
static long fail_nth;
static int fail_kind;
static long counts[FAULT_CALL_COUNT];
static int log_calls[LOG_CAPACITY];
static char log_paths[LOG_CAPACITY][PATH_MAX];
static long log_size;
static int hook_call = -1;
static fault_hook_t hook;
static void* hook_argument;
// Per thread: a hook's own file calls are neither counted nor failed and cannot start the hook
// again, while other threads stay watched.
static __thread int in_hook;

// Takes a file's path but watches its whole directory, so that new files and records beside it
// count too. Without a slash, or with too long a directory, it returns -1 and leaves the earlier
// state as it was.
EXPORT int sonitag_fault_arm(const char* path, int call, long nth, int kind) {
  const char* slash = strrchr(path, '/');
  // The 2 is room for the slash and the terminator: "/tmp/t/audio" has its last slash at 6, keeps
  // 7 characters and needs 8 bytes.
  if (!slash || (size_t)(slash - path) + 2 > sizeof armed_dir) return -1;
  pthread_mutex_lock(&lock);
  armed_dir_length = (size_t)(slash - path) + 1;  // the slash included
  memcpy(armed_dir, path, armed_dir_length);
  armed_dir[armed_dir_length] = 0;
  fail_call = call;
  fail_nth = nth;
  fail_kind = kind;
  for (int i = 0; i < FAULT_CALL_COUNT; ++i) counts[i] = 0;
  log_size = 0;
  // A hook from an earlier run is dropped here, so a test sets its hook after arming.
  hook_call = -1;
  atomic_store(&armed, 1);
  pthread_mutex_unlock(&lock);
  return 0;
}

// Leaves the counts and the log alone, so that a test can disarm first and then examine them
// without its own file calls being added.
EXPORT void sonitag_fault_disarm(void) {
  pthread_mutex_lock(&lock);
  atomic_store(&armed, 0);
  hook_call = -1;
  pthread_mutex_unlock(&lock);
}

// The kind indexes the array directly, so it must lie from 0 to below FAULT_CALL_COUNT.
EXPORT long sonitag_fault_count(int call) {
  pthread_mutex_lock(&lock);
  long count = counts[call];
  pthread_mutex_unlock(&lock);
  return count;
}

// Arming and disarming leave this second directory in place; it lasts until the next call here. It
// is matched as a plain prefix, just as the caller spells it.
EXPORT void sonitag_fault_watch_also(const char* directory) {
  pthread_mutex_lock(&lock);
  snprintf(also_dir, sizeof also_dir, "%s", directory);
  pthread_mutex_unlock(&lock);
}

EXPORT long sonitag_fault_log_size(void) {
  pthread_mutex_lock(&lock);
  long size = log_size;
  pthread_mutex_unlock(&lock);
  return size;
}

// Returns the kind of the logged call, or -1 for an index outside the log, in which case path is
// not written.
EXPORT int sonitag_fault_log_entry(long index, char* path, unsigned long size) {
  pthread_mutex_lock(&lock);
  int call = -1;
  if (index >= 0 && index < log_size) {
    call = log_calls[index];
    snprintf(path, size, "%s", log_paths[index]);
  }
  pthread_mutex_unlock(&lock);
  return call;
}

// There is one hook at a time: a second call replaces the first, whatever kind it was for.
EXPORT void sonitag_fault_hook(int call, fault_hook_t function, void* argument) {
  pthread_mutex_lock(&lock);
  hook_call = call;
  hook = function;
  hook_argument = argument;
  pthread_mutex_unlock(&lock);
}

// The directory itself, without its slash, is watched too: its sync.
static int watched(const char* path) {
  if (strncmp(path, armed_dir, armed_dir_length) == 0) return 1;
  // For "/tmp/t" the length 6 plus 1 equals the stored 7, and the first 6 characters are compared,
  // leaving out the stored slash.
  if (strlen(path) + 1 == armed_dir_length && strncmp(path, armed_dir, armed_dir_length - 1) == 0) return 1;
  size_t also = strlen(also_dir);
  return also > 0 && strncmp(path, also_dir, also) == 0;
}

// What to do with a call on `path`: nothing (-1), or the fault kind to apply. The hook, if the
// call is hooked, runs first, outside the lock.
static int fault_for_path(const char* path, int call) {
  if (!atomic_load(&armed) || in_hook) return -1;
  pthread_mutex_lock(&lock);
  int fault = -1;
  fault_hook_t run = NULL;
  void* argument = NULL;
  if (watched(path)) {
    // One counter per kind, shared by all watched paths: a sync of the new file and one of the old
    // file are numbers 1 and 2 of the same series.
    long n = ++counts[call];
    if (call == fail_call && (n == fail_nth || fail_nth == -1)) fault = fail_kind;
    if (log_size < LOG_CAPACITY) {
      log_calls[log_size] = call;
      snprintf(log_paths[log_size], PATH_MAX, "%s", path);
      ++log_size;
    }
    // The hook is copied under the lock and run after its release, as it may block until another
    // thread makes its own watched call, which needs this lock.
    if (hook_call == call) {
      run = hook;
      argument = hook_argument;
    }
  }
  pthread_mutex_unlock(&lock);
  if (run) {
    in_hook = 1;
    run(argument, path);
    in_hook = 0;
  }
  // Comes after the log entry and the hook, but before the real call, which therefore never
  // happens. _exit skips exit handlers and the flushing of stdio buffers, much as a kill would.
  if (fault == FAULT_EXIT) _exit(FAULT_EXIT_STATUS);
  return fault;
}

static int fault_for(int fd, int call) {
  if (!atomic_load(&armed) || in_hook) return -1;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  // The link gives the file's present name, so a descriptor opened before a rename is seen under
  // the new name afterwards. readlink adds no terminator, hence the byte held back.
  ssize_t length = readlink(link, path, sizeof path - 1);
  if (length < 0) return -1;
  path[length] = 0;
  struct stat st;
  // A directory's sync gets its own kind, so that it can be counted and failed apart from the
  // syncs of files.
  if (call == FAULT_FSYNC && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) call = FAULT_DIRSYNC;
  return fault_for_path(path, call);
}

// RTLD_NEXT searches the libraries loaded after this one; a plain lookup could find the wrapper
// again and recurse without end.
static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

// The error of a failed call; a short one only applies to calls that move bytes.
static int error_of(int kind) { return kind == FAULT_ENOSPC ? ENOSPC : kind == FAULT_NOLOCK ? ENOLCK : EIO; }

// The bytes a torn call moves before the process ends: a kill stops a write between the pages of
// the file, so up to the last page boundary of the file in the first half, maybe none.
static size_t torn_count(off_t offset, size_t n) {
  // Offset 5000 with 10000 bytes: the middle is 10000, rounded down to 8192, so 3192 bytes are
  // moved. Offset 0 with 4096 bytes rounds 2048 down to 0, and nothing is.
  off_t end = (offset + (off_t)(n / 2)) / 4096 * 4096;
  return end > offset ? (size_t)(end - offset) : 0;
}

// The signature must name its descriptor fd, and count must be the parameter that args passes on,
// since the macro changes it in place. A short call moves half, 10 bytes becoming 5, but a single
// byte stays whole: a count of 0 would look like the end of the file. FAULT_EXIT never gets this
// far.
#define BYTE_CALL(name, call, signature, args, count, position)                      \
  EXPORT ssize_t name signature {                                                    \
    static ssize_t(*real) signature;                                                 \
    if (!real) real = (ssize_t(*) signature)next(#name);                             \
    int fault = fault_for(fd, call);                                                 \
    if (fault == FAULT_TORN) {                                                       \
      count = torn_count(position, count);                                           \
      real args;                                                                     \
      _exit(FAULT_EXIT_STATUS);                                                      \
    }                                                                                \
    if (fault == FAULT_SHORT && count > 1) count /= 2;                               \
    else if (fault >= 0 && fault != FAULT_SHORT) {                                   \
      errno = error_of(fault);                                                       \
      return -1;                                                                     \
    }                                                                                \
    return real args;                                                                \
  }

// The names ending in 64 need wrappers of their own: a caller built for 64-bit offsets may bind to
// those, and its calls would otherwise go unseen.
BYTE_CALL(pread, FAULT_PREAD, (int fd, void* buf, size_t n, off_t offset), (fd, buf, n, offset), n, offset)
BYTE_CALL(pread64, FAULT_PREAD, (int fd, void* buf, size_t n, off_t offset), (fd, buf, n, offset), n, offset)
BYTE_CALL(pwrite, FAULT_PWRITE, (int fd, const void* buf, size_t n, off_t offset), (fd, buf, n, offset), n, offset)
BYTE_CALL(pwrite64, FAULT_PWRITE, (int fd, const void* buf, size_t n, off_t offset), (fd, buf, n, offset), n,
          offset)
BYTE_CALL(write, FAULT_WRITE, (int fd, const void* buf, size_t n), (fd, buf, n), n, lseek(fd, 0, SEEK_CUR))

EXPORT ssize_t copy_file_range(int fd_in, off_t* off_in, int fd, off_t* off_out, size_t n, unsigned flags) {
  static ssize_t (*real)(int, off_t*, int, off_t*, size_t, unsigned);
  if (!real) real = (ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned))next("copy_file_range");
  // The copy is judged by the file it writes to; the source descriptor plays no part in the match.
  int fault = fault_for(fd, FAULT_COPY);
  if (fault == FAULT_TORN) {
    // A null off_out means that the copy starts at the descriptor's own position, so that is where
    // the page boundary is reckoned from.
    real(fd_in, off_in, fd, off_out, torn_count(off_out ? *off_out : lseek(fd, 0, SEEK_CUR), n), flags);
    _exit(FAULT_EXIT_STATUS);
  }
  if (fault == FAULT_SHORT && n > 1) {
    n /= 2;
  } else if (fault >= 0 && fault != FAULT_SHORT) {
    errno = error_of(fault);
    return -1;
  }
  return real(fd_in, off_in, fd, off_out, n, flags);
}

// The last parameter holds the statements that report err and must return, or the real call would
// still run. Short and torn faults fall through to the real call, as there are no bytes to cut.
#define STATUS_CALL(name, call, signature, args, failed)                             \
  EXPORT int name signature {                                                        \
    static int(*real) signature;                                                     \
    if (!real) real = (int(*) signature)next(#name);                                 \
    int fault = fault_for(fd, call);                                                 \
    if (fault >= 0 && fault != FAULT_SHORT && fault != FAULT_TORN) {                 \
      int err = error_of(fault);                                                     \
      failed;                                                                        \
    }                                                                                \
    return real args;                                                                \
  }

// posix_fallocate returns its error; the others set errno.
STATUS_CALL(posix_fallocate, FAULT_FALLOCATE, (int fd, off_t offset, off_t length), (fd, offset, length), return err)
STATUS_CALL(posix_fallocate64, FAULT_FALLOCATE, (int fd, off_t offset, off_t length), (fd, offset, length), return err)
STATUS_CALL(fallocate, FAULT_FALLOCATE, (int fd, int mode, off_t offset, off_t length), (fd, mode, offset, length),
            errno = err; return -1)
STATUS_CALL(fallocate64, FAULT_FALLOCATE, (int fd, int mode, off_t offset, off_t length), (fd, mode, offset, length),
            errno = err; return -1)
STATUS_CALL(ftruncate, FAULT_FTRUNCATE, (int fd, off_t length), (fd, length), errno = err; return -1)
STATUS_CALL(ftruncate64, FAULT_FTRUNCATE, (int fd, off_t length), (fd, length), errno = err; return -1)
STATUS_CALL(fsync, FAULT_FSYNC, (int fd), (fd), errno = err; return -1)
STATUS_CALL(fdatasync, FAULT_FSYNC, (int fd), (fd), errno = err; return -1)
STATUS_CALL(flock, FAULT_LOCK, (int fd, int operation), (fd, operation), errno = err; return -1)

static int is_lock_command(int command) {
  return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
         command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

// Every command's argument is passed as a pointer-sized value, as the C library itself does.
EXPORT int fcntl(int fd, int command, ...) {
  static int (*real)(int, int, ...);
  if (!real) real = (int (*)(int, int, ...))next("fcntl");
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  // Other commands, such as those for descriptor flags, go straight through, neither counted nor
  // logged.
  if (is_lock_command(command)) {
    int fault = fault_for(fd, FAULT_LOCK);
    if (fault >= 0 && fault != FAULT_SHORT && fault != FAULT_TORN) {
      errno = error_of(fault);
      return -1;
    }
  }
  return real(fd, command, argument);
}
EXPORT int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

static int path_fault(const char* path, int call) {
  if (!atomic_load(&armed) || !path || path[0] != '/') return -1;  // relative paths are not watched
  return fault_for_path(path, call);
}

// Turns a verdict into yes or no for the calls that take paths, setting errno on yes. A short or
// torn verdict means no: a rename cannot be half done.
static int failed_call(int fault) {
  if (fault < 0 || fault == FAULT_SHORT || fault == FAULT_TORN) return 0;
  errno = error_of(fault);
  return 1;
}

// A rename counts once, under the old name if that is watched and otherwise under the new one. A
// new file that takes the audio file's name is thus logged with its ".tmp" path.
static int rename_fault(const char* from, const char* to) {
  if (!atomic_load(&armed) || !from || !to) return -1;
  // Paths given relative to the working directory are not watched.
  return path_fault(watched(from) ? from : to, FAULT_RENAME);
}

EXPORT int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))next("rename");
  if (failed_call(rename_fault(from, to))) return -1;
  return real(from, to);
}

// The directory descriptors are passed on but not looked at, since relative paths are not matched.
EXPORT int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  static int (*real)(int, const char*, int, const char*, unsigned);
  if (!real) real = (int (*)(int, const char*, int, const char*, unsigned))next("renameat2");
  if (failed_call(rename_fault(from, to))) return -1;
  return real(from_dir, from, to_dir, to, flags);
}

EXPORT int unlink(const char* path) {
  static int (*real)(const char*);
  if (!real) real = (int (*)(const char*))next("unlink");
  if (failed_call(path_fault(path, FAULT_UNLINK))) return -1;
  return real(path);
}

// O_TMPFILE holds O_DIRECTORY's bit: only all of its bits make a new file.
static int creates(int flags) { return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE; }

// The mode is read just when the flags call for one, as reading an argument that was not passed is
// undefined. Opens that cannot create a file are not counted; one with O_CREAT is, even if the
// file exists.
#define OPEN_CALL(name, before, arguments_of)                                        \
  EXPORT int name(before, const char* path, int flags, ...) {                        \
    static int (*real)(before, const char*, int, ...);                               \
    if (!real) real = (int (*)(before, const char*, int, ...))next(#name);           \
    mode_t mode = 0;                                                                 \
    if (creates(flags)) {                                                            \
      va_list arguments;                                                             \
      va_start(arguments, flags);                                                    \
      mode = (mode_t)va_arg(arguments, int);                                         \
      va_end(arguments);                                                             \
      if (failed_call(path_fault(path, FAULT_CREATE))) return -1;                    \
    }                                                                                \
    return real(arguments_of, path, flags, mode);                                    \
  }
OPEN_CALL(openat, int directory, directory)
OPEN_CALL(openat64, int directory, directory)

EXPORT int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (creates(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = (mode_t)va_arg(arguments, int);
    va_end(arguments);
  }
  // Goes through the openat wrapper, which does the counting and failing, so a creating open is
  // counted once. A mode of 0 is ignored when nothing is created.
  return openat(AT_FDCWD, path, flags, mode);
}
EXPORT int open64(const char* path, int flags, ...) __attribute__((alias("open")));
