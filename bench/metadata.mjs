// readMetadata beside readTags and music-metadata's parseFile (default options), on the library
// that build_library.mjs made: reads only, each run a process of its own (task.mjs), the three
// contenders taking turns so that a busy spell of the machine falls on all of them; the fastest
// of the runs counts; then the JavaScript thread's time per call of each sonitag reader
// (checks/js_thread.mjs). Prints the tables and keeps them in results/metadata.md and .json.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { benchDir, manifestPath, resultsDir } from './support/paths.mjs';
import { fixed, markdownTable, mb, rate } from './support/tables.mjs';

if (!existsSync(manifestPath)) {
  console.error('no library yet: run "npm run library" first');
  process.exit(1);
}
const { files } = JSON.parse(readFileSync(manifestPath, 'utf8'));
const contenders = [
  ['sonitag_metadata', 'sonitag readMetadata'],
  ['sonitag', 'sonitag readTags'],
  ['music_metadata', 'music-metadata parseFile'],
];
const RUNS = 3;

mkdirSync(resultsDir, { recursive: true });
// The list lives with the results, so that the run writes nothing into the library.
const list = join(resultsDir, 'metadata-files.json');
writeFileSync(list, JSON.stringify({ files }));

function runOnce(contender, inFlight) {
  const out = execFileSync(process.execPath, [join(benchDir, 'task.mjs'), contender, 'read', String(inFlight), list], {
    encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'], maxBuffer: 1 << 24,
  });
  return JSON.parse(out.trim().split('\n').pop());
}

const best = {};
for (const inFlight of [1, 16]) {
  for (let run = 0; run < RUNS; run++) {
    for (const [contender] of contenders) {
      process.stderr.write(`read: ${contender}, ${inFlight} in flight, run ${run + 1} of ${RUNS}\n`);
      const result = runOnce(contender, inFlight);
      const key = `${contender}/${inFlight}`;
      if (best[key] === undefined || result.seconds < best[key].seconds) best[key] = result;
    }
  }
}

process.stderr.write('the JavaScript thread per call\n');
const jsThread = JSON.parse(execFileSync(process.execPath, [join(benchDir, 'checks/js_thread.mjs'), list], { encoding: 'utf8' }));

const filesPerSecond = (contender, inFlight) => rate(best[`${contender}/${inFlight}`].files, best[`${contender}/${inFlight}`].seconds);
const rows = [];
for (const inFlight of [1, 16]) {
  for (const [contender, name] of contenders) {
    const r = best[`${contender}/${inFlight}`];
    rows.push([name, String(inFlight), fixed(rate(r.files, r.seconds)), fixed(mb(r.bytes) / r.seconds), `${fixed(r.maxRssKb / 1024)} MiB`,
      `${fixed(filesPerSecond('sonitag_metadata', inFlight) / rate(r.files, r.seconds), 2)}×`, `${r.withCover}/${r.files}`]);
  }
}
const targets = [1, 16].map((inFlight) => {
  const own = filesPerSecond('sonitag_metadata', inFlight);
  const tags = own / filesPerSecond('sonitag', inFlight);
  const peer = own / filesPerSecond('music_metadata', inFlight);
  return `- ${inFlight} in flight: readMetadata ${fixed(tags, 2)}× the files/s of readTags (target at least 0.7×: ${tags >= 0.7 ? 'met' : 'missed'}), ` +
    `${fixed(peer, 1)}× music-metadata's parseFile (target at least 10×: ${peer >= 10 ? 'met' : 'missed'}).`;
});
const report = [
  `## readMetadata beside readTags and music-metadata (${files.length} files, ${fixed(mb(best['sonitag/1'].bytes))} MB, fastest of ${RUNS} runs)`,
  '',
  markdownTable(['reader', 'in flight', 'files/s', 'MB/s', 'peak RSS', 'readMetadata ÷ this', 'title and cover read'], rows),
  '',
  ...targets,
  '',
  `JavaScript thread per call, 16 in flight: readTags ${fixed(jsThread.readTags, 1)} µs, readMetadata ${fixed(jsThread.readMetadata, 1)} µs ` +
    `(readTags ÷ readMetadata ${fixed(jsThread.readTags / jsThread.readMetadata, 2)}, the ratio of rates where that thread is the limit).`,
  '',
].join('\n');
writeFileSync(join(resultsDir, 'metadata.json'), JSON.stringify({ when: new Date().toISOString(), node: process.version, best, jsThread }, null, 1));
writeFileSync(join(resultsDir, 'metadata.md'), report);
process.stdout.write(report);
