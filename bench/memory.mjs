// What reads keep in memory: the covers of many files kept by the caller, against the bytes of
// those covers, and the peak of read loops that keep nothing; on files whose tags hold many
// large pictures (support/many_pictures.mjs) and on the library. Each measure is a process of its
// own (checks/kept_covers.mjs) under --expose-gc; with SONITAG_BEFORE naming another build's
// package directory, that build is measured beside this one, the two taking turns. Prints a table
// and keeps it in results/memory.md and .json. argv: [ROUNDS] (3): the median of the rounds counts.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { manyPictureFiles } from './support/many_pictures.mjs';
import { benchDir, manifestPath, resultsDir, scratchDir } from './support/paths.mjs';
import { fixed, markdownTable } from './support/tables.mjs';

if (!existsSync(manifestPath)) {
  console.error('no library yet: run "npm run library" first');
  process.exit(1);
}
const rounds = Number(process.argv[2] ?? 3);
const { files } = JSON.parse(readFileSync(manifestPath, 'utf8'));
mkdirSync(scratchDir, { recursive: true });
mkdirSync(resultsDir, { recursive: true });

const firstOf = (kind) => files.find((file) => file.kind === kind).path;
const shapes = {
  '20 MP3, 50 pictures of 1 MiB': manyPictureFiles('mp3', firstOf('mp3'), { count: 20, pictures: 50, size: 1 << 20 }),
  '20 FLAC, 50 pictures of 1 MiB': manyPictureFiles('flac', firstOf('flac'), { count: 20, pictures: 50, size: 1 << 20 }),
  '1000 MP3, 8 pictures of 20 kB': manyPictureFiles('mp3', firstOf('mp3'), { count: 1000, pictures: 8, size: 20000 }),
  'the library (300 files, a 236 KiB cover each)': files.map((file) => file.path),
};
const measures = {
  'keep-image': ['keep common.image', 'kept'],
  'keep-cover': ["keep readTags' image", 'kept'],
  'keep-pictures': ['keep every stored picture', 'kept'],
  'in-a-row': ['readTags one after another, keeping nothing', 'peak'],
  'in-flight': ['readMetadata 16 in flight, keeping nothing', 'peak'],
};
const builds = { after: join(benchDir, '..') };
if (process.env.SONITAG_BEFORE) builds.before = process.env.SONITAG_BEFORE;

function measure(build, mode, paths) {
  const list = join(scratchDir, 'memory-files.json');
  writeFileSync(list, JSON.stringify({ files: paths.map((path) => ({ path })) }));
  const out = execFileSync(process.execPath, ['--expose-gc', join(benchDir, 'checks/kept_covers.mjs'), mode, list], {
    encoding: 'utf8', env: { ...process.env, SONITAG_DIR: builds[build] }, maxBuffer: 1 << 24,
  });
  return JSON.parse(out.trim().split('\n').pop());
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const MiB = (bytes) => `${fixed(bytes / 2 ** 20)} MiB`;
const results = {};
const rows = [];
for (const [shape, paths] of Object.entries(shapes)) {
  for (const [mode, [what, kind]] of Object.entries(measures)) {
    const runs = Object.fromEntries(Object.keys(builds).map((build) => [build, []]));
    for (let round = 0; round < rounds; round++) {
      for (const build of round % 2 ? Object.keys(builds).reverse() : Object.keys(builds)) {
        process.stderr.write(`${shape}: ${what}, ${build}, round ${round + 1} of ${rounds}\n`);
        runs[build].push(measure(build, mode, paths));
      }
    }
    results[`${shape}/${mode}`] = runs;
    for (const [build, list] of Object.entries(runs)) {
      const pick = (key) => median(list.map((run) => run[key]));
      const keptBytes = pick('kept');
      const half = (key) => median(list.map((run) => run.secondHalf?.[key] ?? 0));
      rows.push([shape, what, build, kind === 'kept' ? MiB(keptBytes) : '',
        kind === 'kept' ? `${MiB(pick('rss'))} (${fixed(pick('rss') / keptBytes, 2)}×)` : '',
        kind === 'kept' ? `${fixed(half('rss') / half('kept'), 2)}×` : '',
        kind === 'kept' ? `${MiB(pick('external'))} (${fixed(pick('external') / keptBytes, 2)}×)` : '',
        MiB(pick('peakAbove'))]);
    }
  }
}
const report = [
  `## Memory kept by reads (${rounds} rounds, the median; load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')})`,
  '',
  markdownTable(['files', 'loop', 'build', 'bytes kept', 'RSS growth (÷ kept)', 'second half: RSS growth ÷ kept', 'external growth (÷ kept)', 'peak RSS above the start'], rows),
  '',
].join('\n');
// The files of many pictures (some 2 GB) go, so that they push no library file out of the page cache
// for the runs that follow.
for (const [shape, paths] of Object.entries(shapes)) {
  if (!shape.startsWith('the library')) rmSync(dirname(paths[0]), { recursive: true, force: true });
}
writeFileSync(join(resultsDir, 'memory.json'), JSON.stringify({ when: new Date().toISOString(), node: process.version, results }, null, 1));
writeFileSync(join(resultsDir, 'memory.md'), report);
process.stdout.write(report);
