// A small LD_PRELOAD shim that makes a chosen pread, pwrite, write, fallocate or ftruncate of one
// file fail, so that the tests can see what a failing disk does to a save.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "fault_shim.h"

#define EXPORT __attribute__((visibility("default")))

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static atomic_int armed;
static dev_t armed_dev;
static ino_t armed_ino;
static int fail_call;
static long fail_nth;
static int fail_kind;
static long counts[FAULT_CALL_COUNT];

EXPORT int sonitag_fault_arm(const char* path, int call, long nth, int kind) {
  struct stat info;
  if (stat(path, &info) != 0) return -1;
  pthread_mutex_lock(&lock);
  armed_dev = info.st_dev;
  armed_ino = info.st_ino;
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

// What to do with a call on `fd`: nothing (-1), or the fault kind to apply.
static int fault_for(int fd, int call) {
  if (!atomic_load(&armed)) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0) return -1;
  pthread_mutex_lock(&lock);
  int fault = -1;
  if (info.st_dev == armed_dev && info.st_ino == armed_ino) {
    long n = ++counts[call];
    if (call == fail_call && n == fail_nth) fault = fail_kind;
  }
  pthread_mutex_unlock(&lock);
  return fault;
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
