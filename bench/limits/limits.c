/* The physical limits the benchmark compares against, single-threaded:
 *   limits tags LIST        reads only the bytes that hold tags in each file of LIST
 *   limits copy LIST DIR    copies each file of LIST once into DIR (read whole, write whole)
 *   limits sync-copy LIST   replaces each file of LIST by a copy of itself: read whole, write
 *                           whole into a new file beside it, fsync, rename over the file
 *   limits evict FILE       writes FILE back and drops it from the page cache; prints nothing
 * LIST has one "kind<TAB>path" line per file. Prints {"files":N,"bytes":B,"seconds":S}.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "read_fully.h"

static unsigned char *buffer;
static size_t buffer_size;

static unsigned char *room(size_t n) {
  if (n > buffer_size) {
    free(buffer);
    buffer = malloc(n);
    buffer_size = n;
    if (!buffer) { perror("malloc"); exit(1); }
  }
  return buffer;
}

static int read_at(int fd, off_t offset, size_t n) { return read_fully(fd, room(n), offset, n); }

static uint32_t be32(const unsigned char *p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

/* MP3: the ID3v2 tag at the start and the last 160 bytes (ID3v1, an APE footer). */
static void tags_mp3(int fd, off_t size) {
  if (read_at(fd, 0, 10) == 0 && memcmp(buffer, "ID3", 3) == 0) {
    uint32_t n = ((buffer[6] & 0x7fu) << 21) | ((buffer[7] & 0x7fu) << 14) | ((buffer[8] & 0x7fu) << 7) | (buffer[9] & 0x7fu);
    read_at(fd, 10, n);
  }
  if (size >= 160) read_at(fd, size - 160, 160);
}

/* FLAC: every metadata block after "fLaC". */
static void tags_flac(int fd, off_t size) {
  off_t at = 4;
  for (;;) {
    if (at + 4 > size || read_at(fd, at, 4) != 0) return;
    int last = buffer[0] & 0x80;
    uint32_t n = ((uint32_t)buffer[1] << 16) | ((uint32_t)buffer[2] << 8) | buffer[3];
    if (read_at(fd, at + 4, n) != 0) return;
    at += 4 + (off_t)n;
    if (last) return;
  }
}

/* MP4: the top-level atom headers, seeking past the others, and the whole moov atom. */
static void tags_m4a(int fd, off_t size) {
  off_t at = 0;
  while (at + 8 <= size && read_at(fd, at, 16) == 0) {
    uint64_t n = be32(buffer);
    int moov = memcmp(buffer + 4, "moov", 4) == 0;
    if (n == 1) n = ((uint64_t)be32(buffer + 8) << 32) | be32(buffer + 12);
    if (n < 8) return;
    if (moov) { read_at(fd, at, n); return; }
    at += (off_t)n;
  }
}

/* Ogg: the header pages, up to the first page with a granule position. */
static void tags_ogg(int fd, off_t size) {
  off_t at = 0;
  while (at + 27 <= size && read_at(fd, at, 27) == 0 && memcmp(buffer, "OggS", 4) == 0) {
    int granule_set = 0;
    for (int i = 6; i < 14; ++i) granule_set |= buffer[i] != 0 && buffer[i] != 0xff;
    if (granule_set) return;
    unsigned segments = buffer[26];
    if (read_at(fd, at + 27, segments) != 0) return;
    size_t body = 0;
    for (unsigned i = 0; i < segments; ++i) body += buffer[i];
    if (read_at(fd, at + 27 + segments, body) != 0) return;
    at += 27 + segments + (off_t)body;
  }
}

/* Writes the `size` bytes of `fd` into a new file at `target`; `durable` fsyncs it first. */
static int copy_to(int fd, off_t size, const char *target, int durable) {
  int out = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || read_at(fd, 0, (size_t)size) != 0) return -1;
  for (size_t done = 0; done < (size_t)size;) {
    ssize_t put = write(out, buffer + done, (size_t)size - done);
    if (put <= 0) return -1;
    done += (size_t)put;
  }
  if (durable && fsync(out) != 0) return -1;
  return close(out);
}

/* Makes the next read of `path` come from the disk, for the check of bytes read. */
static int evict(const char *path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0 || fdatasync(fd) != 0) { perror(path); return 1; }
  int err = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  return err != 0;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  if (argc < 3 || (strcmp(argv[1], "copy") == 0 && argc < 4)) {
    fprintf(stderr, "usage: limits tags LIST | limits copy LIST DIR | limits sync-copy LIST | limits evict FILE\n");
    return 2;
  }
  if (strcmp(argv[1], "evict") == 0) return evict(argv[2]);
  int copy = strcmp(argv[1], "copy") == 0;
  int sync_copy = strcmp(argv[1], "sync-copy") == 0;
  FILE *list = fopen(argv[2], "r");
  if (!list) { perror(argv[2]); return 1; }
  char line[4096];
  char kinds[1024][8];
  char *paths[1024];
  int count = 0;
  while (count < 1024 && fgets(line, sizeof line, list)) {
    line[strcspn(line, "\n")] = 0;
    char *tab = strchr(line, '\t');
    if (!tab) continue;
    *tab = 0;
    snprintf(kinds[count], sizeof kinds[count], "%.7s", line);
    paths[count++] = strdup(tab + 1);
  }
  fclose(list);

  long long bytes = 0;
  double started = now();
  for (int i = 0; i < count; ++i) {
    int fd = open(paths[i], O_RDONLY);
    if (fd < 0) { perror(paths[i]); return 1; }
    struct stat st;
    fstat(fd, &st);
    bytes += st.st_size;
    if (copy || sync_copy) {
      char target[4200];
      if (copy) snprintf(target, sizeof target, "%s/%d", argv[3], i);
      else snprintf(target, sizeof target, "%s.new", paths[i]);
      if (copy_to(fd, st.st_size, target, sync_copy) != 0) { perror(target); return 1; }
      if (sync_copy && rename(target, paths[i]) != 0) { perror(target); return 1; }
    } else if (strcmp(kinds[i], "mp3") == 0) {
      tags_mp3(fd, st.st_size);
    } else if (strcmp(kinds[i], "flac") == 0) {
      tags_flac(fd, st.st_size);
    } else if (strcmp(kinds[i], "m4a") == 0) {
      tags_m4a(fd, st.st_size);
    } else {
      tags_ogg(fd, st.st_size);
    }
    close(fd);
  }
  double seconds = now() - started;
  printf("{\"files\":%d,\"bytes\":%lld,\"seconds\":%.6f}\n", count, bytes, seconds);
  return 0;
}
