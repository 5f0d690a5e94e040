// Times title and cover writes through writeMetadata, which spends the room a tag has, against
// writeTags and the peers that write (taglib-wasm, node-taglib-sharp, and mutagen run as Debian's
// python3), in one run, on fresh copies of the library's files; then the bytes a title write and
// a cover write through writeMetadata read and write in the twins of about 20 and 200 MB. Prints
// the tables and keeps them in results/writes.md and results/writes.json.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { buildLimits } from './support/limits_binary.mjs';
import { benchDir, manifestPath, resultsDir, scratchDir } from './support/paths.mjs';
import { freshCopies, listFile } from './support/scratch.mjs';
import { fixed, markdownTable } from './support/tables.mjs';

if (!existsSync(manifestPath)) {
  console.error('no library yet: run "npm run library" first');
  process.exit(1);
}
const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
mkdirSync(resultsDir, { recursive: true });
rmSync(scratchDir, { recursive: true, force: true });
mkdirSync(scratchDir, { recursive: true });
const log = (text) => process.stderr.write(`${text}\n`);

const writers = ['sonitag_write_metadata', 'sonitag', 'taglib_wasm', 'node_taglib_sharp', 'mutagen'];
const label = {
  sonitag_write_metadata: 'sonitag writeMetadata', sonitag: 'sonitag writeTags', taglib_wasm: 'taglib-wasm',
  node_taglib_sharp: 'node-taglib-sharp', mutagen: 'mutagen',
};
const kinds = ['mp3', 'flac', 'm4a_moov_first', 'm4a_moov_last', 'opus'];
// A first write into the library's files (tagged by mutagen), and a second write into files the
// same writer wrote once before (a title), which it has laid out its own way.
const tasks = ['write-title', 'replace-cover', 'second-title', 'second-cover'];
const taskLabel = {
  'write-title': 'longer title', 'replace-cover': 'cover', 'second-title': 'longer title, second write',
  'second-cover': 'cover, second write',
};
const FILES_PER_KIND = 20;
// Every writer is timed in every round on fresh copies, the writers taking turns in another order
// each round, so that a busy spell of the machine falls on all of them; the fastest round counts.
const ROUNDS = 3;

function timed(writer, task, list) {
  const [command, args] = writer === 'mutagen'
    ? ['/usr/bin/python3', [join(benchDir, 'contenders/mutagen_writes.py'), task, list.json]]
    : [process.execPath, [join(benchDir, 'task.mjs'), writer, task, '1', list.json]];
  const out = execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  return JSON.parse(out.trim().split('\n').pop());
}

const times = [];
for (const kind of kinds) {
  const files = manifest.files.filter((f) => f.dir === kind).slice(0, FILES_PER_KIND);
  for (const task of tasks) {
    const best = {};
    for (let round = 0; round < ROUNDS; round += 1) {
      const order = writers.map((_, i) => writers[(i + round) % writers.length]);
      for (const writer of order) {
        log(`${task}: ${label[writer]}, ${kind}, round ${round + 1}`);
        const list = listFile(`${writer}-${kind}-${task}`, freshCopies(files, `${writer}-${kind}`), manifest.replacement);
        const run = timed(writer, task, list);
        if (!best[writer] || run.seconds < best[writer].seconds) best[writer] = run;
      }
    }
    times.push({ kind, task, runs: best });
  }
}

// The bytes of one save through writeMetadata into a copy of each twin, after a first save that
// gives the tag its room (checks/bytes_written.mjs).
const limits = buildLimits();
const bytes = [];
for (const twin of kinds) {
  for (const size of ['large', 'huge']) {
    const file = manifest.twins[twin]?.[size];
    if (!file) continue;
    for (const variant of ['longer', 'cover']) {
      const copy = join(scratchDir, `bytes-${twin}-${size}.${file.path.split('.').pop()}`);
      copyFileSync(file.path, copy);
      log(`bytes: ${twin} ${size}, ${variant}`);
      const out = execFileSync(process.execPath, [join(benchDir, 'checks/bytes_written.mjs'), copy, limits, variant,
        manifest.replacement, 'metadata'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
      bytes.push({ twin, size, fileSize: file.size, variant, ...JSON.parse(out.trim().split('\n').pop()) });
    }
  }
}

const perFile = (run) => (run ? `${fixed((run.seconds * 1000) / run.files, 2)} ms` : '—');
const timeTable = markdownTable(
  ['files', 'write', ...writers.map((w) => label[w]), 'taglib-wasm ÷ writeMetadata', 'writeMetadata in place'],
  times.map(({ kind, task, runs }) => [
    kind, taskLabel[task], ...writers.map((w) => perFile(runs[w])),
    `${fixed(runs.taglib_wasm.seconds / runs.sonitag_write_metadata.seconds, 1)}×`,
    `${runs.sonitag_write_metadata.files - runs.sonitag_write_metadata.replaced}/${runs.sonitag_write_metadata.files}`,
  ]),
);
const bytesTable = markdownTable(
  ['twin', 'size', 'write', 'rchar', 'wchar', 'read_bytes', 'write_bytes', 'in place', 'ms'],
  bytes.map((b) => [b.twin, `${fixed(b.fileSize / 1e6, 1)} MB`, b.variant === 'cover' ? 'cover' : 'longer title', String(b.rchar),
    String(b.wchar), String(b.readBytes), String(b.writeBytes), b.replaced ? 'no' : 'yes', fixed(b.ms, 2)]),
);
const report = `## Writes through writeMetadata\n\n` +
  `Per file, one at a time, the fastest of ${ROUNDS} rounds on ${FILES_PER_KIND} fresh copies of each kind:\n\n${timeTable}\n` +
  `The bytes of one write through writeMetadata (after a first one), by /proc/self/io:\n\n${bytesTable}`;
writeFileSync(join(resultsDir, 'writes.json'), JSON.stringify({ when: new Date().toISOString(), times, bytes }, null, 1));
writeFileSync(join(resultsDir, 'writes.md'), report);
process.stdout.write(report);
rmSync(scratchDir, { recursive: true, force: true });
