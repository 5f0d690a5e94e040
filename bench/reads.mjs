// readTags against the floor of a read (floor/floor.c), side by side in one process over the
// library, one call at a time and 16 in flight; the C tag-bytes reader in the same run; and
// readTagsFromBuffer against readTags on one MP3. argv: [ROUNDS] (5 by default). With
// SONITAG_BEFORE naming the package directory of another build, that build is timed beside them.
// A round goes over all files in slices of 30, each slice timed for every contender in turn (the
// order rotating), so that the load of a shared machine falls on all of them alike; the fastest
// round of each counts, and the ratio of every round's pair shows the noise.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { buildFloor } from './support/floor_addon.mjs';
import { makeRecord, planOf } from './support/floor_plans.mjs';
import { benchDir, manifestPath, resultsDir } from './support/paths.mjs';
import { readTags, readTagsFromBuffer } from './support/sonitag.mjs';

const rounds = Number(process.argv[2] ?? 5);
const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
// READ_KINDS=mp3,opus (folder names) times only those files.
const kinds = process.env.READ_KINDS?.split(',');
const files = manifest.files.filter((f) => !kinds || kinds.includes(f.dir));
const floor = buildFloor();

floor.init(makeRecord);

// Where each file's cover lies, found once, untimed; the floor does not parse.
const plans = [];
for (const file of files) plans.push(await planOf(floor, file));

// The floor's record must be sonitag's, key for key.
const shape = (r) => JSON.stringify(r, (k, v) => (k === 'data' ? v.length : v));
for (let i = 0; i < files.length; i += 37) {
  const [a, b] = [await readTags(files[i].path), await floor.read(files[i].path, plans[i])];
  if (shape(a) !== shape(b)) throw new Error(`records differ for ${files[i].path}:\n${shape(a)}\n${shape(b)}`);
}

const contenders = {
  floor: (i) => floor.read(files[i].path, plans[i]),
  sonitag: (i) => readTags(files[i].path),
};
if (process.env.SONITAG_BEFORE) {
  const before = await import(pathToFileURL(join(process.env.SONITAG_BEFORE, 'index.mjs')).href);
  contenders.before = (i) => before.readTags(files[i].path);
}
const names = Object.keys(contenders);

// The seconds `read` takes over files [from, to), `inFlight` at a time.
async function slice(read, inFlight, from, to) {
  let next = from;
  let covers = 0;
  const lane = async () => {
    while (next < to) {
      const i = next++;
      const record = await read(i);
      covers += record.image.data.length > 0;
    }
  };
  const started = process.hrtime.bigint();
  const cpu = process.cpuUsage();
  await Promise.all(Array.from({ length: inFlight }, lane));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const used = process.cpuUsage(cpu);
  if (covers !== to - from) throw new Error('a read lost its cover');
  return { seconds, cpu: (used.user + used.system) / 1e6 };
}

const SLICE = 30;
async function round(inFlight, times, cpuTimes) {
  for (let from = 0, turn = 0; from < files.length; from += SLICE, ++turn) {
    for (let k = 0; k < names.length; ++k) {
      const name = names[(k + turn) % names.length];
      const took = await slice(contenders[name], inFlight, from, Math.min(from + SLICE, files.length));
      times[name] += took.seconds;
      cpuTimes[name] += took.cpu;
    }
  }
}

// The C reader, single-threaded, in the same run.
const scratch = mkdtempSync(join(tmpdir(), 'sonitag-reads-'));
const limits = join(scratch, 'limits');
execFileSync('cc', ['-O2', '-Wall', '-Wextra', '-o', limits, join(benchDir, 'limits/limits.c')], { stdio: 'inherit' });
const listText = join(scratch, 'all.txt');
writeFileSync(listText, files.map((f) => `${f.kind}\t${f.path}`).join('\n') + '\n');
const cReader = () => JSON.parse(execFileSync(limits, ['tags', listText], { encoding: 'utf8' })).seconds;

const results = {};
const cpuResults = {}; // processor time of all threads, which the load of other work inflates less
for (const inFlight of [1, 16]) {
  const zeros = () => Object.fromEntries(names.map((n) => [n, 0]));
  await round(inFlight, zeros(), zeros()); // warm-up
  const times = Object.fromEntries(names.map((n) => [n, []]));
  const cpu = Object.fromEntries(names.map((n) => [n, []]));
  for (let r = 0; r < rounds; ++r) {
    const sums = zeros();
    const cpuSums = zeros();
    await round(inFlight, sums, cpuSums);
    for (const n of names) {
      times[n].push(sums[n]);
      cpu[n].push(cpuSums[n]);
    }
  }
  results[inFlight] = times;
  cpuResults[inFlight] = cpu;
}
const cTimes = Array.from({ length: 3 }, cReader);
const cpuLine = (name) => Object.entries(cpuResults).map(([inFlight, t]) => `${inFlight} in flight ${median(t[name].map((s, i) => s / t.floor[i])).toFixed(2)}×`).join(', ');

// readTagsFromBuffer on a 5 MB MP3 against readTags on the same file.
const mp3 = manifest.files.find((f) => f.kind === 'mp3');
const mp3Bytes = readFileSync(mp3.path);
async function perCall(call, n = 300) {
  let best = Infinity;
  for (let r = 0; r < rounds; ++r) {
    const started = process.hrtime.bigint();
    for (let i = 0; i < n; ++i) await call();
    best = Math.min(best, Number(process.hrtime.bigint() - started) / 1e9 / n);
  }
  return best;
}
const pathCall = await perCall(() => readTags(mp3.path));
const bufferCall = await perCall(() => readTagsFromBuffer(mp3Bytes));
rmSync(scratch, { recursive: true, force: true });

const us = (s) => `${(s / files.length * 1e6).toFixed(1)} µs`;
const min = (xs) => Math.min(...xs);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const lines = [`${files.length} files, ${rounds} rounds; Node ${process.version}`, ''];
lines.push('| in flight | floor per call | sonitag per call | sonitag ÷ floor, fastest rounds | median of the rounds | each round | sonitag ÷ C reader | floor ÷ C reader |');
lines.push('| --- | --- | --- | --- | --- | --- | --- | --- |');
for (const [inFlight, t] of Object.entries(results)) {
  const ratios = t.sonitag.map((s, i) => s / t.floor[i]);
  const each = ratios.map((r) => r.toFixed(2)).join(', ');
  lines.push(`| ${inFlight} | ${us(min(t.floor))} | ${us(min(t.sonitag))} | ${(min(t.sonitag) / min(t.floor)).toFixed(2)}× | ${median(ratios).toFixed(2)}× | ${each} | ${(min(t.sonitag) / min(cTimes)).toFixed(2)}× | ${(min(t.floor) / min(cTimes)).toFixed(2)}× |`);
}
if (contenders.before) {
  lines.push('', '| in flight | before per call | before ÷ floor, fastest rounds | median of the rounds | sonitag ÷ before, median of the rounds |', '| --- | --- | --- | --- | --- |');
  for (const [inFlight, t] of Object.entries(results)) {
    const ratios = t.before.map((s, i) => s / t.floor[i]);
    const gain = t.sonitag.map((s, i) => s / t.before[i]);
    lines.push(`| ${inFlight} | ${us(min(t.before))} | ${(min(t.before) / min(t.floor)).toFixed(2)}× | ${median(ratios).toFixed(2)}× | ${median(gain).toFixed(2)}× |`);
  }
}
lines.push('', `Processor time per call against the floor's, median of the rounds: sonitag ${cpuLine('sonitag')}${contenders.before ? `; before ${cpuLine('before')}` : ''}`);
lines.push('', `C tag-bytes reader: ${us(min(cTimes))} per file (fastest of 3)`);
lines.push(`readTagsFromBuffer on ${mp3.path.split('/').pop()} (${(mp3.size / 1e6).toFixed(1)} MB, in memory): ${(bufferCall * 1e6).toFixed(1)} µs per call, ${(bufferCall / pathCall).toFixed(2)}× readTags on the same file (${(pathCall * 1e6).toFixed(1)} µs)`);
process.stdout.write(`${lines.join('\n')}\n`);
mkdirSync(resultsDir, { recursive: true });
writeFileSync(join(resultsDir, 'reads.json'), JSON.stringify({ results, cpuResults, cTimes, pathCall, bufferCall }, null, 1));
