// Times sonitag against its peers on the library that build_library.mjs made, in one run, on
// the same files, each contender and task in a process of its own; then the physical limits, the
// checks that must not depend on the audio size and the saves (support/saves.mjs, of a second
// build too when SONITAG_BEFORE names one). Prints the tables and keeps them in
// results/latest.md and results/latest.json.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus } from 'node:os';
import { join } from 'node:path';

import { buildLimits } from './support/limits_binary.mjs';
import { benchDir, manifestPath, resultsDir, scratchDir } from './support/paths.mjs';
import { measureSaves, saveBuilds } from './support/saves.mjs';
import { freshCopies, listFile as scratchList } from './support/scratch.mjs';
import { tagRegionSize } from './support/tag_size.mjs';

if (!existsSync(manifestPath)) {
  console.error('no library yet: run "npm run library" (or "npm run bench") first');
  process.exit(1);
}
const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
const node = process.execPath;
const peers = ['taglib_wasm', 'node_taglib_sharp', 'music_metadata', 'node_id3'];
const writers = ['sonitag', 'taglib_wasm', 'node_taglib_sharp', 'node_id3'];
const contenderKinds = { node_id3: new Set(['mp3']) };
const label = {
  sonitag: 'sonitag', sonitag_metadata: 'sonitag readMetadata', taglib_wasm: 'taglib-wasm', node_taglib_sharp: 'node-taglib-sharp',
  music_metadata: 'music-metadata', node_id3: 'node-id3 (MP3 only)', floor: 'floor (floor/floor.c)',
};
const WRITE_FILES_PER_DIR = 20;

mkdirSync(resultsDir, { recursive: true });
rmSync(scratchDir, { recursive: true, force: true });
mkdirSync(scratchDir, { recursive: true });

const limits = buildLimits();
const listFile = (name, files) => scratchList(name, files, manifest.replacement);

// Reads leave the files as they were, so they run READ_RUNS times and the fastest run counts: the
// machine may be busy with other work for part of a run, never faster than it can be.
const READ_RUNS = 3;

function runOnce(contender, name, inFlight, list) {
  const out = execFileSync(node, [join(benchDir, 'task.mjs'), contender, name, String(inFlight), list.json], {
    encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'], maxBuffer: 1 << 24,
  });
  return JSON.parse(out.trim().split('\n').pop());
}

const fastest = (runs) => runs.reduce((best, run) => (run.seconds < best.seconds ? run : best));

function task(contender, name, inFlight, list) {
  if (name !== 'read') return runOnce(contender, name, inFlight, list);
  return fastest(Array.from({ length: READ_RUNS }, () => runOnce(contender, name, inFlight, list)));
}

// The limits are the best the machine can do, so the fastest of READ_RUNS runs counts for them
// too; `list` makes the list of each run, since the durable copy replaces the files it is given.
function limit(mode, list, extra = []) {
  const once = () => JSON.parse(execFileSync(limits, [mode, list().text, ...extra], { encoding: 'utf8' }));
  return fastest(Array.from({ length: READ_RUNS }, once));
}

const supported = (contender, files) => files.filter((f) => !contenderKinds[contender] || contenderKinds[contender].has(f.kind));
const results = { when: new Date().toISOString(), node: process.version, cpus: cpus().length, cpu: cpus()[0]?.model, reading: [], writing: [], limits: {}, checks: {} };
const log = (text) => process.stderr.write(`${text}\n`);

// Reading every field and the cover.
const all = manifest.files;
const allList = listFile('all', all);
const mp3List = listFile('mp3', all.filter((f) => f.kind === 'mp3'));
for (const contender of ['sonitag', 'floor', ...peers]) {
  const list = contenderKinds[contender] ? mp3List : allList;
  for (const inFlight of [1, 16]) {
    log(`read: ${contender}, ${inFlight} in flight`);
    results.reading.push({ contender, inFlight, set: contenderKinds[contender] ? 'mp3' : 'all', ...task(contender, 'read', inFlight, list) });
  }
}
// readMetadata reads more than the ten fields; it is timed on the same files beside readTags.
for (const inFlight of [1, 16]) {
  log(`read: sonitag readMetadata, ${inFlight} in flight`);
  results.reading.push({ contender: 'sonitag_metadata', inFlight, set: 'all', ...task('sonitag_metadata', 'read', inFlight, allList) });
}
log('read: sonitag on the MP3 files alone');
results.reading.push({ contender: 'sonitag', inFlight: 1, set: 'mp3', ...task('sonitag', 'read', 1, mp3List) });
results.limits.tagBytes = { all: limit('tags', () => allList), mp3: limit('tags', () => mp3List) };

// Writing a title and replacing the cover, per kind of file, on fresh copies.
const dirs = [...new Set(all.map((f) => f.dir))];
for (const dir of dirs) {
  const files = all.filter((f) => f.dir === dir).slice(0, WRITE_FILES_PER_DIR);
  for (const contender of writers) {
    if (supported(contender, files).length === 0) continue;
    for (const name of ['write-title', 'replace-cover']) {
      log(`${name}: ${contender}, ${dir}`);
      const list = listFile(`${contender}-${dir}-${name}`, freshCopies(files, `${contender}-${dir}`));
      results.writing.push({ contender, task: name, dir, ...task(contender, name, 1, list) });
    }
  }
  const copies = join(scratchDir, `copy-${dir}`);
  mkdirSync(copies, { recursive: true });
  results.limits[`copy-${dir}`] = limit('copy', () => listFile(`copy-${dir}`, files), [copies]);
  results.limits[`sync-copy-${dir}`] = limit('sync-copy', () => listFile(`sync-copy-${dir}`, freshCopies(files, `sync-copy-${dir}`)));
}

// Peak RSS: a path read of a small and a large twin; a buffer write against its floor.
const rss = (...args) => JSON.parse(execFileSync(node, [join(benchDir, 'checks/peak_rss.mjs'), ...args], { encoding: 'utf8' }));
results.checks.rssLoad = rss('load');
for (const name of ['mp3', 'flac', 'm4a_moov_last']) {
  const { small, large } = manifest.twins[name];
  results.checks[`rssRead-${name}`] = { small: { fileSize: small.size, ...rss('read', small.path) }, large: { fileSize: large.size, ...rss('read', large.path) } };
  const kind = name.startsWith('m4a') ? 'm4a' : name;
  results.checks[`rssBufferWrite-${name}`] = {
    floor: rss('buffer', large.path), write: rss('buffer-write', large.path), fileSize: large.size, tagBytes: tagRegionSize(large.path, kind),
  };
}

results.saves = measureSaves({ manifest, builds: saveBuilds(), node, limits, log });

writeFileSync(join(resultsDir, 'latest.json'), JSON.stringify(results, null, 1));
const report = (await import('./support/report.mjs')).render(results, { label, peers });
writeFileSync(join(resultsDir, 'latest.md'), report);
process.stdout.write(report);
rmSync(scratchDir, { recursive: true, force: true });
