// The save measurements, for one build of sonitag or two side by side: the time of title and
// cover writes against copying the file (and copying it durably), the bytes a title write reads
// and writes, the peak RSS of path saves, and a title write into a sparse MP4 of 4 GiB.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { benchDir, scratchDir } from './paths.mjs';
import { freshCopies, listFile } from './scratch.mjs';
import { writeSparseMp4 } from './sparse_mp4.mjs';
import { tagRegionSize } from './tag_size.mjs';

// The builds measured: the package this folder sits in and, when SONITAG_BEFORE names the
// directory of another build (an older commit's worktree), that one beside it.
export function saveBuilds() {
  const builds = [{ role: 'after', dir: join(benchDir, '..') }];
  if (process.env.SONITAG_BEFORE) builds.push({ role: 'before', dir: process.env.SONITAG_BEFORE });
  return builds.map((b) => ({ ...b, commit: execFileSync('git', ['-C', b.dir, 'rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim() }));
}

const FILES_PER_KIND = 20;
const TIMING_ROUNDS = 5;
const saveTasks = ['write-title', 'same-length-title', 'replace-cover'];
const libraryKinds = ['mp3', 'flac', 'm4a_moov_first', 'm4a_moov_last', 'opus'];
// Kinds with a tag at the end, timed on copies of their large twin.
const twinKinds = ['wavpack', 'musepack', 'ape'];
const twinNames = ['m4a_moov_last', 'ape', 'wavpack', 'musepack', 'opus', 'mp3', 'flac', 'm4a_moov_first'];
const tagKind = { m4a_moov_first: 'm4a', m4a_moov_last: 'm4a', opus: 'ogg', wavpack: 'ape', musepack: 'ape' };
// The sparse file's mdat: one byte too large for a 32-bit atom size.
const SPARSE_MDAT = 2 ** 32;
// A save that held the sparse file in memory more than three times over fails at this instead of
// taking the machine's memory.
const SPARSE_ADDRESS_SPACE = 16 * 2 ** 30;

function context({ manifest, builds, node, limits, log }) {
  return {
    manifest, builds, limits, log,
    // Runs a script of this folder against `build`, through `wrapper` if given; returns its last line.
    inBuild(build, script, args, wrapper = []) {
      const [command, ...rest] = [...wrapper, node, join(benchDir, script), ...args];
      const out = execFileSync(command, rest, { encoding: 'utf8', env: { ...process.env, SONITAG_DIR: build.dir }, stdio: ['ignore', 'pipe', 'inherit'] });
      return JSON.parse(out.trim().split('\n').pop());
    },
    limit: (args) => JSON.parse(execFileSync(limits, args, { encoding: 'utf8' })),
    scratchCopy(path, name) {
      const copy = join(scratchDir, `${name}.${path.split('.').pop()}`);
      copyFileSync(path, copy);
      return copy;
    },
  };
}

// Title and cover writes, one file at a time, against copying the same files once, plainly and
// durably (fsync, rename over the file). Each is timed in every round on fresh copies; the
// fastest round counts, as a busy machine makes a run slower, never faster.
function timeSaves(c) {
  const kinds = [
    ...libraryKinds.map((dir) => ({ dir, files: c.manifest.files.filter((f) => f.dir === dir).slice(0, FILES_PER_KIND) })),
    ...twinKinds.map((dir) => ({ dir, files: Array.from({ length: FILES_PER_KIND }, () => ({ ...c.manifest.twins[dir].large, kind: dir, dir })) })),
  ];
  const fastest = (a, b) => (!a || b.seconds < a.seconds ? b : a);
  return kinds.map(({ dir, files }) => {
    const row = { dir, tasks: Object.fromEntries(saveTasks.map((task) => [task, {}])) };
    const copyDir = join(scratchDir, `copy-${dir}`);
    for (let round = 1; round <= TIMING_ROUNDS; round += 1) {
      c.log(`saves: timing ${dir}, round ${round}`);
      rmSync(copyDir, { recursive: true, force: true });
      mkdirSync(copyDir);
      row.copy = fastest(row.copy, c.limit(['copy', listFile(`copy-${dir}`, files).text, copyDir]));
      row.syncCopy = fastest(row.syncCopy, c.limit(['sync-copy', listFile(`sync-copy-${dir}`, freshCopies(files, `sync-copy-${dir}`)).text]));
      for (const task of saveTasks) {
        for (const build of c.builds) {
          const list = listFile(`${build.role}-${dir}-${task}`, freshCopies(files, `${build.role}-${dir}`), c.manifest.replacement);
          row.tasks[task][build.role] = fastest(row.tasks[task][build.role], c.inBuild(build, 'task.mjs', ['sonitag', task, '1', list.json]));
        }
      }
    }
    return row;
  });
}

// Bytes read and written, and the time taken, by a title write into each twin, the title longer
// than the one stored and as long as it, and by a cover put in the place of the stored one.
function bytesOfSaves(c) {
  const io = {};
  for (const name of twinNames) {
    c.log(`saves: bytes read and written, ${name}`);
    io[name] = {};
    for (const variant of ['longer', 'same-length', 'cover']) {
      io[name][variant] = {};
      for (const [size, twin] of Object.entries(c.manifest.twins[name])) {
        io[name][variant][size] = { fileSize: twin.size };
        for (const build of c.builds) {
          const copy = c.scratchCopy(twin.path, `io-${name}-${size}`);
          io[name][variant][size][build.role] = c.inBuild(build, 'checks/bytes_written.mjs', [copy, c.limits, variant, c.manifest.replacement]);
        }
      }
    }
  }
  return io;
}

// Peak RSS of a title and a cover write into each twin, against a process that only loads the
// module; with the size of the larger of the old and the new tag.
function rssOfSaves(c) {
  const rss = { floor: Object.fromEntries(c.builds.map((b) => [b.role, c.inBuild(b, 'checks/peak_rss.mjs', ['load'])])) };
  for (const name of twinNames) {
    c.log(`saves: peak RSS, ${name}`);
    rss[name] = {};
    for (const size of ['small', 'large']) {
      const twin = c.manifest.twins[name][size];
      rss[name][size] = { fileSize: twin.size };
      for (const op of ['write-title', 'write-cover']) {
        rss[name][size][op] = {};
        for (const build of c.builds) {
          const copy = c.scratchCopy(twin.path, `rss-${name}-${size}`);
          const tagBefore = tagRegionSize(copy, tagKind[name] ?? name);
          const result = c.inBuild(build, 'checks/peak_rss.mjs', [op, copy, c.manifest.replacement]);
          rss[name][size][op][build.role] = { ...result, tagBytes: Math.max(tagBefore, tagRegionSize(copy, tagKind[name] ?? name)) };
        }
      }
    }
  }
  return rss;
}

// The title as ffprobe reads it, or null when it cannot read the file.
function titleByFfprobe(path) {
  try {
    return execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format_tags=title', '-of', 'default=nw=1:nk=1', path], { encoding: 'utf8' }).trim();
  } catch {
    return null;
  }
}

// A title write into a sparse MP4 of 4 GiB with moov after mdat (in place) and before it (the
// audio moves), made anew for each build from the small M4A twin.
function sparseSaves(c) {
  const sparse = {};
  for (const moovLast of [true, false]) {
    const layout = moovLast ? 'moov_last' : 'moov_first';
    sparse[layout] = {};
    for (const build of c.builds) {
      c.log(`saves: sparse 4 GiB MP4, ${layout}, ${build.role}`);
      const path = join(scratchDir, 'sparse.m4a');
      writeSparseMp4(c.manifest.twins.m4a_moov_last.small.path, path, { mdatSize: SPARSE_MDAT, moovLast });
      const before = statSync(path);
      let result;
      try {
        result = c.inBuild(build, 'checks/peak_rss.mjs', ['write-title', path], ['prlimit', `--as=${SPARSE_ADDRESS_SPACE}`]);
      } catch (error) {
        result = { failed: `exit ${error.status ?? error.signal}` };
      }
      const after = statSync(path);
      sparse[layout][build.role] = {
        ...result, size: before.size, sizeAfter: after.size, blocksBefore: before.blocks, blocksAfter: after.blocks, title: titleByFfprobe(path),
      };
      rmSync(path);
    }
  }
  return sparse;
}

export function measureSaves(options) {
  const c = context(options);
  return {
    builds: c.builds, filesPerKind: FILES_PER_KIND, rounds: TIMING_ROUNDS,
    timing: timeSaves(c), io: bytesOfSaves(c), rss: rssOfSaves(c), sparse: sparseSaves(c),
  };
}
