/* The floor of a read: a Node-API add-on that does only the work no reader of tags into a fresh
 * record and a fresh cover Buffer can avoid, to measure sonitag's readTags against.
 *
 *   floor.init(makeRecord)           makeRecord(title, artists, album, year, genre, trackNo,
 *                                    trackOf, albumArtists, comment, discNo, discOf, data,
 *                                    mimeType, description) builds the record in JavaScript
 *   floor.prepare(kind, coverAt, coverLength, fields, path)  keeps what the record of a file
 *                                    holds (texts found once, untimed) and the byte runs the C
 *                                    reader reads of it, and returns its number
 *   floor.read(path, number)         a Promise of that file's record
 *
 * A read, on a worker of its own pool (the most recently idle one takes the next call): open,
 * one pread for each run of the bytes that limits/limits.c (the C tag-bytes reader) reads, found
 * by its walk when the plan was made, each into a per-thread buffer except the run that holds the
 * cover, which is read into a pooled block (cut from slabs, kept) that becomes the cover Buffer (a window on it, freed
 * back to the pool when collected); close. Completions come back
 * through one thread-safe function per environment, drained in batches; the texts are made into
 * strings and the record is built by one call of makeRecord. The floor parses nothing: where the
 * cover lies was found by the bench beforehand. An Ogg cover is base64 over many pages: the
 * floor reads the header pages into the block and hands over the cover's decoded length of it,
 * so decoding and page assembly are not in the floor, nor is any walk of headers. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <node_api.h>
#include <pthread.h>
#include <sched.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../limits/read_fully.h"

#define MAX_TEXTS 4

typedef struct {
  char *texts[MAX_TEXTS];
  size_t count;
} TextList;

#define MAX_RANGES 64

typedef struct {
  int64_t offset;
  size_t length;
} Range;

typedef struct {
  int kind; /* 0 mp3, 1 flac, 2 m4a, 3 ogg */
  Range ranges[MAX_RANGES]; /* what the C reader reads, runs that touch merged */
  size_t range_count;
  int64_t cover_at;
  size_t cover_length;
  char *title, *album, *genre, *comment, *mime, *description;
  TextList artists, album_artists;
  int64_t year, track_no, track_of, disc_no, disc_of; /* -1: absent */
} Plan;

static Plan *plans;
static size_t plan_count, plan_room;

/* Blocks: mapped once, kept on a free list, never given back to the system. */
typedef struct Block {
  struct Block *next;
  size_t size;
  unsigned char *bytes;
} Block;

static pthread_mutex_t block_lock = PTHREAD_MUTEX_INITIALIZER;
static Block *free_blocks;

/* Cut from slabs of 8 MiB: a mapping per block would cost a system call and page tables per
 * cover while the pool fills. */
#define SLAB (8u << 20)
static unsigned char *slab;
static size_t slab_left;

static Block *take_block(size_t n) {
  size_t size = (n + 65535) & ~(size_t)65535;
  pthread_mutex_lock(&block_lock);
  for (Block **at = &free_blocks; *at; at = &(*at)->next) {
    if ((*at)->size >= size && (*at)->size <= 2 * size) {
      Block *b = *at;
      *at = b->next;
      pthread_mutex_unlock(&block_lock);
      return b;
    }
  }
  Block *b = malloc(sizeof *b);
  b->size = size;
  if (size <= SLAB) {
    if (slab_left < size) {
      slab = mmap(NULL, SLAB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (slab == MAP_FAILED) abort();
      slab_left = SLAB;
    }
    b->bytes = slab;
    slab += size;
    slab_left -= size;
  } else {
    b->bytes = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (b->bytes == MAP_FAILED) abort();
  }
  pthread_mutex_unlock(&block_lock);
  return b;
}

static void give_block(napi_env env, void *data, void *hint) {
  (void)env;
  (void)data;
  Block *b = hint;
  pthread_mutex_lock(&block_lock);
  b->next = free_blocks;
  free_blocks = b;
  pthread_mutex_unlock(&block_lock);
}

typedef struct Call {
  struct Call *next;
  char *path;
  const Plan *plan;
  Block *block;
  size_t cover_offset; /* within the block */
  int ok;
  napi_deferred deferred;
  struct Channel *channel;
} Call;

typedef struct Channel {
  napi_threadsafe_function tsfn;
  napi_ref make_record;
  pthread_mutex_t lock;
  Call *done;
  size_t in_flight;
} Channel;

/* Per-thread buffer for the regions that do not hold the cover. */
static __thread unsigned char *scratch;
static __thread size_t scratch_size;

static unsigned char *room(size_t n) {
  if (n > scratch_size) {
    free(scratch);
    scratch = malloc(n);
    scratch_size = n;
  }
  return scratch;
}

/* While a plan is made: a region the C reader reads, into scratch, noted in the plan. */
static int region(int fd, Plan *plan, int64_t offset, size_t n, unsigned char **out) {
  Range *last = plan->range_count ? &plan->ranges[plan->range_count - 1] : NULL;
  if (last && offset >= last->offset && offset <= last->offset + (int64_t)last->length) {
    int64_t end = offset + (int64_t)n;
    if (end > last->offset + (int64_t)last->length) last->length = (size_t)(end - last->offset);
  } else if (plan->range_count < MAX_RANGES) {
    plan->ranges[plan->range_count++] = (Range){offset, n};
  } else {
    return -1;
  }
  *out = room(n);
  return read_fully(fd, *out, offset, n);
}

static uint32_t be32(const unsigned char *p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static int walk_mp3(int fd, Plan *call, off_t size) {
  unsigned char *b;
  if (region(fd, call, 0, 10, &b) != 0) return -1;
  if (memcmp(b, "ID3", 3) == 0) {
    uint32_t n = ((b[6] & 0x7fu) << 21) | ((b[7] & 0x7fu) << 14) | ((b[8] & 0x7fu) << 7) | (b[9] & 0x7fu);
    if (region(fd, call, 10, n, &b) != 0) return -1;
  }
  if (size >= 160 && region(fd, call, size - 160, 160, &b) != 0) return -1;
  return 0;
}

static int walk_flac(int fd, Plan *call, off_t size) {
  int64_t at = 4;
  unsigned char *b;
  for (;;) {
    if (at + 4 > size || region(fd, call, at, 4, &b) != 0) return 0;
    int last = b[0] & 0x80;
    uint32_t n = ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
    if (region(fd, call, at + 4, n, &b) != 0) return -1;
    at += 4 + (int64_t)n;
    if (last) return 0;
  }
}

static int walk_m4a(int fd, Plan *call, off_t size) {
  int64_t at = 0;
  unsigned char *b;
  while (at + 8 <= size && region(fd, call, at, 16, &b) == 0) {
    uint64_t n = be32(b);
    int moov = memcmp(b + 4, "moov", 4) == 0;
    if (n == 1) n = ((uint64_t)be32(b + 8) << 32) | be32(b + 12);
    if (n < 8) return -1;
    if (moov) return region(fd, call, at, n, &b);
    at += (int64_t)n;
  }
  return -1;
}

/* The header pages. */
static int walk_ogg(int fd, Plan *call, off_t size) {
  int64_t at = 0;
  unsigned char *h;
  while (at + 27 <= size) {
    if (region(fd, call, at, 27, &h) != 0 || memcmp(h, "OggS", 4) != 0) return -1;
    int granule_set = 0;
    for (int i = 6; i < 14; ++i) granule_set |= h[i] != 0 && h[i] != 0xff;
    if (granule_set) return 0;
    unsigned segments = h[26];
    unsigned char *lacing;
    if (region(fd, call, at + 27, segments, &lacing) != 0) return -1;
    size_t body = 0;
    for (unsigned i = 0; i < segments; ++i) body += lacing[i];
    unsigned char *b;
    if (region(fd, call, at + 27 + segments, body, &b) != 0) return -1;
    at += 27 + segments + (int64_t)body;
  }
  return 0;
}

static int make_plan(Plan *plan, const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int walked = -1;
  if (fstat(fd, &st) == 0) {
    switch (plan->kind) {
      case 0: walked = walk_mp3(fd, plan, st.st_size); break;
      case 1: walked = walk_flac(fd, plan, st.st_size); break;
      case 2: walked = walk_m4a(fd, plan, st.st_size); break;
      default: walked = walk_ogg(fd, plan, st.st_size); break;
    }
  }
  close(fd);
  return walked;
}

/* The range that holds the cover (for Ogg, the pages), into a block; the others into scratch. */
static void run_call(Call *call) {
  const Plan *p = call->plan;
  int fd = open(call->path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  int ok = fstat(fd, &st) == 0;
  for (size_t i = 0; ok && i < p->range_count; ++i) {
    const Range *r = &p->ranges[i];
    int cover = p->kind == 3 ? r->length >= p->cover_length
                             : p->cover_at >= r->offset && p->cover_at < r->offset + (int64_t)r->length;
    unsigned char *out;
    if (cover && !call->block) {
      call->block = take_block(r->length);
      call->cover_offset = p->kind == 3 ? 0 : (size_t)(p->cover_at - r->offset);
      out = call->block->bytes;
    } else {
      out = room(r->length);
    }
    ok = read_fully(fd, out, r->offset, r->length) == 0;
  }
  close(fd);
  call->ok = ok && call->block != NULL;
}

/* The pool: the most recently idle worker takes the next call, so its caches stay warm. */
typedef struct Worker {
  struct Worker *next_idle;
  pthread_cond_t wake;
  Call *call;
} Worker;

static pthread_mutex_t pool_lock = PTHREAD_MUTEX_INITIALIZER;
static Worker *idle;
static Call *queue_head, *queue_tail;
static int pool_started;

static void finish(Call *call) {
  Channel *ch = call->channel;
  pthread_mutex_lock(&ch->lock);
  int was_empty = ch->done == NULL;
  call->next = ch->done;
  ch->done = call;
  pthread_mutex_unlock(&ch->lock);
  if (was_empty) napi_call_threadsafe_function(ch->tsfn, NULL, napi_tsfn_nonblocking);
}

static void *work(void *arg) {
  Worker *self = arg;
  pthread_mutex_lock(&pool_lock);
  for (;;) {
    Call *call = NULL;
    if (queue_head) {
      call = queue_head;
      queue_head = call->next;
      if (!queue_head) queue_tail = NULL;
    } else {
      self->call = NULL;
      self->next_idle = idle;
      idle = self;
      while (!self->call) pthread_cond_wait(&self->wake, &pool_lock);
      call = self->call;
    }
    pthread_mutex_unlock(&pool_lock);
    run_call(call);
    finish(call);
    pthread_mutex_lock(&pool_lock);
  }
  return NULL;
}

static void start_pool(void) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 4;
  for (int i = 0; i < threads; ++i) {
    Worker *w = calloc(1, sizeof *w);
    pthread_cond_init(&w->wake, NULL);
    pthread_t t;
    pthread_create(&t, NULL, work, w);
    pthread_detach(t);
  }
}

static void submit(Call *call) {
  pthread_mutex_lock(&pool_lock);
  if (idle) {
    Worker *w = idle;
    idle = w->next_idle;
    w->call = call;
    pthread_cond_signal(&w->wake);
  } else {
    call->next = NULL;
    if (queue_tail) queue_tail->next = call;
    else queue_head = call;
    queue_tail = call;
  }
  pthread_mutex_unlock(&pool_lock);
}

static napi_value text(napi_env env, const char *t) {
  napi_value v;
  if (!t) napi_get_undefined(env, &v);
  else napi_create_string_utf8(env, t, strlen(t), &v);
  return v;
}

static napi_value number(napi_env env, int64_t n) {
  napi_value v;
  if (n < 0) napi_get_undefined(env, &v);
  else napi_create_uint32(env, (uint32_t)n, &v);
  return v;
}

static napi_value list(napi_env env, const TextList *l) {
  napi_value a;
  napi_create_array_with_length(env, l->count, &a);
  for (size_t i = 0; i < l->count; ++i) napi_set_element(env, a, (uint32_t)i, text(env, l->texts[i]));
  return a;
}

static void settle_one(napi_env env, Channel *ch, Call *call) {
  const Plan *p = call->plan;
  napi_value result = NULL;
  if (call->ok) {
    napi_value data, fn, undefined;
    napi_create_external_buffer(env, p->cover_length, call->block->bytes + call->cover_offset, give_block, call->block, &data);
    napi_value argv[14] = {
        text(env, p->title), list(env, &p->artists), text(env, p->album), number(env, p->year),
        text(env, p->genre), number(env, p->track_no), number(env, p->track_of), list(env, &p->album_artists),
        text(env, p->comment), number(env, p->disc_no), number(env, p->disc_of), data,
        text(env, p->mime), text(env, p->description)};
    napi_get_reference_value(env, ch->make_record, &fn);
    napi_get_undefined(env, &undefined);
    napi_call_function(env, undefined, fn, 14, argv, &result);
    napi_resolve_deferred(env, call->deferred, result);
  } else {
    if (call->block) give_block(env, NULL, call->block);
    napi_value message, error;
    napi_create_string_utf8(env, "floor read failed", NAPI_AUTO_LENGTH, &message);
    napi_create_error(env, NULL, message, &error);
    napi_reject_deferred(env, call->deferred, error);
  }
  free(call->path);
  free(call);
}

static void drain(napi_env env, napi_value js, void *context, void *data) {
  (void)js;
  (void)data;
  Channel *ch = context;
  if (!env) return;
  pthread_mutex_lock(&ch->lock);
  Call *done = ch->done;
  ch->done = NULL;
  pthread_mutex_unlock(&ch->lock);
  /* Settled in the order they finished. */
  Call *ordered = NULL;
  while (done) {
    Call *next = done->next;
    done->next = ordered;
    ordered = done;
    done = next;
  }
  size_t settled = 0;
  while (ordered) {
    Call *next = ordered->next;
    napi_handle_scope scope;
    napi_open_handle_scope(env, &scope);
    settle_one(env, ch, ordered);
    napi_close_handle_scope(env, scope);
    ordered = next;
    ++settled;
  }
  ch->in_flight -= settled;
  if (ch->in_flight == 0) napi_unref_threadsafe_function(env, ch->tsfn);
}

static Channel *channel_of(napi_env env) {
  Channel *ch = NULL;
  napi_get_instance_data(env, (void **)&ch);
  return ch;
}

static char *string_arg(napi_env env, napi_value v) {
  napi_valuetype type;
  napi_typeof(env, v, &type);
  if (type != napi_string) return NULL;
  size_t n = 0;
  napi_get_value_string_utf8(env, v, NULL, 0, &n);
  char *s = malloc(n + 1);
  napi_get_value_string_utf8(env, v, s, n + 1, &n);
  return s;
}

static int64_t number_arg(napi_env env, napi_value v) {
  napi_valuetype type;
  napi_typeof(env, v, &type);
  if (type != napi_number) return -1;
  int64_t n = -1;
  napi_get_value_int64(env, v, &n);
  return n;
}

static napi_value field(napi_env env, napi_value object, const char *key) {
  napi_value v;
  napi_get_named_property(env, object, key, &v);
  return v;
}

static void list_arg(napi_env env, napi_value v, TextList *out) {
  bool is_array = false;
  napi_is_array(env, v, &is_array);
  out->count = 0;
  if (!is_array) return;
  uint32_t n = 0;
  napi_get_array_length(env, v, &n);
  for (uint32_t i = 0; i < n && i < MAX_TEXTS; ++i) {
    napi_value e;
    napi_get_element(env, v, i, &e);
    out->texts[out->count++] = string_arg(env, e);
  }
}

static napi_value prepare(napi_env env, napi_callback_info info) {
  size_t argc = 5;
  napi_value argv[5];
  napi_get_cb_info(env, info, &argc, argv, NULL, NULL);
  if (plan_count == plan_room) {
    plan_room = plan_room ? 2 * plan_room : 64;
    plans = realloc(plans, plan_room * sizeof *plans);
  }
  Plan *p = &plans[plan_count];
  memset(p, 0, sizeof *p);
  char *kind = string_arg(env, argv[0]);
  p->kind = strcmp(kind, "mp3") == 0 ? 0 : strcmp(kind, "flac") == 0 ? 1 : strcmp(kind, "m4a") == 0 ? 2 : 3;
  free(kind);
  p->cover_at = number_arg(env, argv[1]);
  p->cover_length = (size_t)number_arg(env, argv[2]);
  napi_value f = argv[3];
  /* Texts and numbers by key; absent ones stay NULL and -1. */
  static const struct { const char *key; size_t at; int number; } keys[] = {
      {"title", offsetof(Plan, title), 0},       {"album", offsetof(Plan, album), 0},
      {"genre", offsetof(Plan, genre), 0},       {"comment", offsetof(Plan, comment), 0},
      {"mimeType", offsetof(Plan, mime), 0},     {"description", offsetof(Plan, description), 0},
      {"year", offsetof(Plan, year), 1},         {"trackNo", offsetof(Plan, track_no), 1},
      {"trackOf", offsetof(Plan, track_of), 1},  {"discNo", offsetof(Plan, disc_no), 1},
      {"discOf", offsetof(Plan, disc_of), 1},
  };
  for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
    napi_value v = field(env, f, keys[i].key);
    if (keys[i].number) *(int64_t *)((char *)p + keys[i].at) = number_arg(env, v);
    else *(char **)((char *)p + keys[i].at) = string_arg(env, v);
  }
  list_arg(env, field(env, f, "artists"), &p->artists);
  list_arg(env, field(env, f, "albumArtists"), &p->album_artists);
  char *path = string_arg(env, argv[4]);
  int planned = make_plan(p, path);
  free(path);
  napi_value out;
  if (planned != 0) {
    napi_throw_error(env, NULL, "floor: the C reader's walk failed");
    return NULL;
  }
  napi_create_uint32(env, (uint32_t)plan_count++, &out);
  return out;
}

static napi_value read_file(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  napi_get_cb_info(env, info, &argc, argv, NULL, NULL);
  Channel *ch = channel_of(env);
  Call *call = calloc(1, sizeof *call);
  call->path = string_arg(env, argv[0]);
  uint32_t index = 0;
  napi_get_value_uint32(env, argv[1], &index);
  call->plan = &plans[index];
  call->channel = ch;
  napi_value promise;
  napi_create_promise(env, &call->deferred, &promise);
  if (ch->in_flight++ == 0) napi_ref_threadsafe_function(env, ch->tsfn);
  submit(call);
  return promise;
}

static napi_value init(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value fn;
  napi_get_cb_info(env, info, &argc, &fn, NULL, NULL);
  Channel *ch = calloc(1, sizeof *ch);
  pthread_mutex_init(&ch->lock, NULL);
  napi_create_reference(env, fn, 1, &ch->make_record);
  napi_value name;
  napi_create_string_utf8(env, "floor", NAPI_AUTO_LENGTH, &name);
  napi_create_threadsafe_function(env, NULL, NULL, name, 0, 1, NULL, NULL, ch, drain, &ch->tsfn);
  napi_unref_threadsafe_function(env, ch->tsfn);
  napi_set_instance_data(env, ch, NULL, NULL);
  if (!pool_started) {
    pool_started = 1;
    start_pool();
  }
  napi_value undefined;
  napi_get_undefined(env, &undefined);
  return undefined;
}

NAPI_MODULE_INIT() {
  napi_property_descriptor methods[] = {
      {"init", NULL, init, NULL, NULL, NULL, napi_default, NULL},
      {"prepare", NULL, prepare, NULL, NULL, NULL, napi_default, NULL},
      {"read", NULL, read_file, NULL, NULL, NULL, napi_default, NULL},
  };
  napi_define_properties(env, exports, 3, methods);
  return exports;
}
