// A small LD_PRELOAD shim that makes a chosen call on the files of one directory fail, so that
// the tests can see what a failing disk does to a save: the reads and writes of the file, the
// space it reserves, its truncation, and the copy, sync and rename of a new file beside it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include "fault_shim.h"

#define EXPORT __attribute__((visibility("default")))

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static atomic_int armed;
static char armed_dir[PATH_MAX];
static size_t armed_dir_length;
static int fail_call;
static long fail_nth;
static int fail_kind;
static long counts[FAULT_CALL_COUNT];

EXPORT int sonitag_fault_arm(const char* path, int call, long nth, int kind) {
  const char* slash = strrchr(path, '/');
  if (!slash || (size_t)(slash - path) + 2 > sizeof armed_dir) return -1;
  pthread_mutex_lock(&lock);
  armed_dir_length = (size_t)(slash - path) + 1;  // the slash included
  memcpy(armed_dir, path, armed_dir_length);
  armed_dir[armed_dir_length] = 0;
  fail_call = call;
  fail_nth = nth;
  fail_kind = kind;
  for (int i = 0; i < FAULT_CALL_COUNT; ++i) counts[i] = 0;
  atomic_store(&armed, 1);
  pthread_mutex_unlock(&lock);
  return 0;
}

EXPORT void sonitag_fault_disarm(void) { atomic_store(&armed, 0); }

EXPORT long sonitag_fault_count(int call) {
  pthread_mutex_lock(&lock);
  long count = counts[call];
  pthread_mutex_unlock(&lock);
  return count;
}

static int in_armed_dir(const char* path) { return strncmp(path, armed_dir, armed_dir_length) == 0; }

// What to do with a call on `path`: nothing (-1), or the fault kind to apply.
static int fault_for_path(const char* path, int call) {
  pthread_mutex_lock(&lock);
  int fault = -1;
  if (in_armed_dir(path)) {
    long n = ++counts[call];
    if (call == fail_call && n == fail_nth) fault = fail_kind;
  }
  pthread_mutex_unlock(&lock);
  return fault;
}

static int fault_for(int fd, int call) {
  if (!atomic_load(&armed)) return -1;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, path, sizeof path - 1);
  if (length < 0) return -1;
  path[length] = 0;
  return fault_for_path(path, call);
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

// The error of a failed call; a short one only applies to calls that move bytes.
static int error_of(int kind) { return kind == FAULT_ENOSPC ? ENOSPC : EIO; }

#define BYTE_CALL(name, call, signature, args, count)                                \
  EXPORT ssize_t name signature {                                                    \
    static ssize_t(*real) signature;                                                 \
    if (!real) real = (ssize_t(*) signature)next(#name);                             \
    int fault = fault_for(fd, call);                                                 \
    if (fault == FAULT_SHORT && count > 1) count /= 2;                               \
    else if (fault >= 0 && fault != FAULT_SHORT) {                                   \
      errno = error_of(fault);                                                       \
      return -1;                                                                     \
    }                                                                                \
    return real args;                                                                \
  }

BYTE_CALL(pread, FAULT_PREAD, (int fd, void* buf, size_t n, off_t offset), (fd, buf, n, offset), n)
BYTE_CALL(pread64, FAULT_PREAD, (int fd, void* buf, size_t n, off_t offset), (fd, buf, n, offset), n)
BYTE_CALL(pwrite, FAULT_PWRITE, (int fd, const void* buf, size_t n, off_t offset), (fd, buf, n, offset), n)
BYTE_CALL(pwrite64, FAULT_PWRITE, (int fd, const void* buf, size_t n, off_t offset), (fd, buf, n, offset), n)
BYTE_CALL(write, FAULT_WRITE, (int fd, const void* buf, size_t n), (fd, buf, n), n)

EXPORT ssize_t copy_file_range(int fd_in, off_t* off_in, int fd, off_t* off_out, size_t n, unsigned flags) {
  static ssize_t (*real)(int, off_t*, int, off_t*, size_t, unsigned);
  if (!real) real = (ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned))next("copy_file_range");
  int fault = fault_for(fd, FAULT_COPY);
  if (fault == FAULT_SHORT && n > 1) {
    n /= 2;
  } else if (fault >= 0 && fault != FAULT_SHORT) {
    errno = error_of(fault);
    return -1;
  }
  return real(fd_in, off_in, fd, off_out, n, flags);
}

#define STATUS_CALL(name, call, signature, args, failed)                             \
  EXPORT int name signature {                                                        \
    static int(*real) signature;                                                     \
    if (!real) real = (int(*) signature)next(#name);                                 \
    int fault = fault_for(fd, call);                                                 \
    if (fault >= 0 && fault != FAULT_SHORT) {                                        \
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

static int rename_fault(const char* from, const char* to) {
  if (!atomic_load(&armed)) return -1;
  // Paths given relative to the working directory are not watched.
  return fault_for_path(in_armed_dir(from) ? from : to, FAULT_RENAME);
}

EXPORT int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))next("rename");
  int fault = rename_fault(from, to);
  if (fault >= 0 && fault != FAULT_SHORT) {
    errno = error_of(fault);
    return -1;
  }
  return real(from, to);
}
