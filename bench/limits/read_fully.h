/* Exactly `n` bytes of `fd` from `offset` into `p`: 0, or -1 when the file ends first or a read
 * fails. Shared by the C tag-bytes reader and the floor add-on, which read the same bytes. */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

static inline int read_fully(int fd, unsigned char *p, int64_t offset, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = pread(fd, p + done, n - done, (off_t)offset + (off_t)done);
    if (got <= 0) return -1;
    done += (size_t)got;
  }
  return 0;
}
