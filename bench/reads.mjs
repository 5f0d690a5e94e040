// readTags and readMetadata (as it is, with `pictures: false`, with `duration: 'exact'`) against
// the floor of a read (floor/floor.c), side by side in one process over the library, one call at
// a time and 16 in flight, in all and for each kind of file; the C tag-bytes reader in the same
// run; and readTagsFromBuffer against readTags on one MP3. argv: [ROUNDS] (5 by default). With
// SONITAG_BEFORE naming the package directory of another build, its readTags is timed beside them.
// A round goes over the files of each kind in slices of 30, each slice timed for every contender
// in turn (the order rotating), so that the load of a shared machine falls on all of them alike;
// the fastest round of each counts, and the median of the rounds' ratios shows the noise.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { buildFloor } from './support/floor_addon.mjs';
import { makeRecord, planOf } from './support/floor_plans.mjs';
import { benchDir, manifestPath, resultsDir } from './support/paths.mjs';
import { readMetadata, readTags, readTagsFromBuffer } from './support/sonitag.mjs';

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

// Each contender gives the size of the cover it read, so that a read that lost it shows.
const coverOf = (record) => record.image.data.length;
const commonCoverOf = (record) => record.common.image?.data?.length ?? record.common.image?.size ?? 0;
const contenders = {
  floor: (i) => floor.read(files[i].path, plans[i]).then(coverOf),
  sonitag: (i) => readTags(files[i].path).then(coverOf),
  metadata: (i) => readMetadata(files[i].path).then(commonCoverOf),
  described: (i) => readMetadata(files[i].path, { pictures: false }).then(commonCoverOf),
  exact: (i) => readMetadata(files[i].path, { duration: 'exact' }).then(commonCoverOf),
};
const labels = {
  floor: 'floor', sonitag: 'readTags', metadata: 'readMetadata', described: "readMetadata pictures: false",
  exact: "readMetadata duration: 'exact'", before: 'readTags before',
};
if (process.env.SONITAG_BEFORE) {
  const before = await import(pathToFileURL(join(process.env.SONITAG_BEFORE, 'index.mjs')).href);
  contenders.before = (i) => before.readTags(files[i].path).then(coverOf);
}
const names = Object.keys(contenders);
// The files of each kind, by their places in `files`.
const byKind = {};
files.forEach((file, i) => (byKind[file.dir] ??= []).push(i));

// The seconds `read` takes over the files at `places`, `inFlight` at a time.
async function slice(read, inFlight, places) {
  let next = 0;
  let covers = 0;
  const lane = async () => {
    while (next < places.length) {
      const cover = await read(places[next++]);
      covers += cover > 0;
    }
  };
  const started = process.hrtime.bigint();
  const cpu = process.cpuUsage();
  await Promise.all(Array.from({ length: inFlight }, lane));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const used = process.cpuUsage(cpu);
  if (covers !== places.length) throw new Error('a read lost its cover');
  return { seconds, cpu: (used.user + used.system) / 1e6 };
}

// One round: the seconds of each contender, in all and for each kind.
const SLICE = 30;
async function round(inFlight, times, cpuTimes, kindTimes) {
  let turn = 0;
  for (const [kind, places] of Object.entries(byKind)) {
    for (let from = 0; from < places.length; from += SLICE, ++turn) {
      for (let k = 0; k < names.length; ++k) {
        const name = names[(k + turn) % names.length];
        const took = await slice(contenders[name], inFlight, places.slice(from, from + SLICE));
        times[name] += took.seconds;
        cpuTimes[name] += took.cpu;
        kindTimes[kind][name] += took.seconds;
      }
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
const kindResults = {};
const loads = [];
for (const inFlight of [1, 16]) {
  const zeros = () => Object.fromEntries(names.map((n) => [n, 0]));
  const kindZeros = () => Object.fromEntries(Object.keys(byKind).map((kind) => [kind, zeros()]));
  await round(inFlight, zeros(), zeros(), kindZeros()); // warm-up
  const lists = () => Object.fromEntries(names.map((n) => [n, []]));
  const times = lists();
  const cpu = lists();
  const kinds = Object.fromEntries(Object.keys(byKind).map((kind) => [kind, lists()]));
  for (let r = 0; r < rounds; ++r) {
    const sums = zeros();
    const cpuSums = zeros();
    const kindSums = kindZeros();
    await round(inFlight, sums, cpuSums, kindSums);
    loads.push(Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]));
    for (const n of names) {
      times[n].push(sums[n]);
      cpu[n].push(cpuSums[n]);
      for (const kind of Object.keys(byKind)) kinds[kind][n].push(kindSums[kind][n]);
    }
  }
  results[inFlight] = times;
  cpuResults[inFlight] = cpu;
  kindResults[inFlight] = kinds;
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
const lines = [`${files.length} files, ${rounds} rounds; Node ${process.version}; load average after each round ${Math.min(...loads)} to ${Math.max(...loads)}`, ''];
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
// Each kind: every contender's time per call against the floor's, and readMetadata's files/s
// against readTags', the median of the rounds' ratios.
// The median over the rounds of a's seconds ÷ b's: a's time against b's, or b's files/s against a's.
const ratioOf = (t, a, b) => median(t[a].map((s, i) => s / t[b][i]));
lines.push('', '| kind | in flight | floor per call | ' + names.filter((n) => n !== 'floor').map((n) => `${labels[n]} ÷ floor`).join(' | ') +
  ' | readMetadata ÷ readTags files/s | pictures: false ÷ readMetadata files/s | exact ÷ readMetadata files/s |');
lines.push(`|${' --- |'.repeat(names.length + 5)}`);
for (const [inFlight, kinds] of Object.entries(kindResults)) {
  for (const [kind, t] of [...Object.entries(kinds), ['all', results[inFlight]]]) {
    const count = kind === 'all' ? files.length : byKind[kind].length;
    const perCall = `${(median(t.floor) / count * 1e6).toFixed(1)} µs`;
    const against = names.filter((n) => n !== 'floor').map((n) => `${ratioOf(t, n, 'floor').toFixed(2)}×`);
    lines.push(`| ${kind} | ${inFlight} | ${perCall} | ${against.join(' | ')} | ${ratioOf(t, 'sonitag', 'metadata').toFixed(2)} | ` +
      `${ratioOf(t, 'metadata', 'described').toFixed(2)} | ${ratioOf(t, 'metadata', 'exact').toFixed(2)} |`);
  }
}
lines.push('', `Processor time per call against the floor's, median of the rounds: sonitag ${cpuLine('sonitag')}${contenders.before ? `; before ${cpuLine('before')}` : ''}`);
lines.push('', `C tag-bytes reader: ${us(min(cTimes))} per file (fastest of 3)`);
lines.push(`readTagsFromBuffer on ${mp3.path.split('/').pop()} (${(mp3.size / 1e6).toFixed(1)} MB, in memory): ${(bufferCall * 1e6).toFixed(1)} µs per call, ${(bufferCall / pathCall).toFixed(2)}× readTags on the same file (${(pathCall * 1e6).toFixed(1)} µs)`);
process.stdout.write(`${lines.join('\n')}\n`);
mkdirSync(resultsDir, { recursive: true });
writeFileSync(join(resultsDir, 'reads.json'), JSON.stringify({ results, cpuResults, kindResults, loads, cTimes, pathCall, bufferCall }, null, 1));
writeFileSync(join(resultsDir, 'reads.md'), `${lines.join('\n')}\n`);
