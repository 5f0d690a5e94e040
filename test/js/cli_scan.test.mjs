// `sonitag scan`, `--help` and `npm start`, run as child processes, piped and on a terminal.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, symlinkSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import * as clearCommand from '../../bin/commands/clear.mjs';
import * as readCommand from '../../bin/commands/read.mjs';
import * as scanCommand from '../../bin/commands/scan.mjs';
import * as writeCommand from '../../bin/commands/write.mjs';
import { mapInOrder } from '../../bin/support/in_flight.mjs';
import { csvColumns } from '../../bin/support/records.mjs';
import { fixture, scratch } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';
import sonitag from './helpers/sonitag.mjs';
import { hasScript, inTerminal, screen } from './helpers/terminal.mjs';

const packageDir = fileURLToPath(new URL('../../', import.meta.url));
const cli = `${packageDir}bin/sonitag.mjs`;
const sonitagCli = (...args) => runNode([cli, ...args]);

// A tree of audio files in nested folders, a picture and the copy a killed save left behind that
// are skipped, a damaged MP3 that fails, and a link to a folder above, which the walk must not
// follow round and round. `inOrder` is every file scanned, in path order.
function library(t) {
  const dir = scratch(t);
  mkdirSync(dir.path('a/b'), { recursive: true });
  const audio = [
    dir.copy('mutagen_v24.mp3', 'a/one.mp3'),
    dir.copy('flac_mutagen.flac', 'a/b/two.flac'),
    dir.copy('alac_mutagen.m4a', 'three.M4A'),
    dir.copy('opus_mutagen.opus', 'a/b/four.opus'),
  ];
  dir.copy('cover.jpg', 'a/cover.jpg');
  dir.copy('mutagen_v24.mp3', 'a/.one.mp3.sonitag-Qx81Zp.tmp');
  const damaged = dir.write('a/b/damaged.mp3', Buffer.from('ID3 and then nothing'));
  symlinkSync(dir.path(''), dir.path('a/b/loop'));
  const inOrder = ['a/b/damaged.mp3', 'a/b/four.opus', 'a/b/two.flac', 'a/one.mp3', 'three.M4A'].map(dir.path);
  return { root: dir.path(''), audio, damaged, inOrder };
}

test('scan prints one JSON line per audio file and a summary of read, failed and skipped', async (t) => {
  const { root, damaged, inOrder } = library(t);
  const run = await sonitagCli('scan', root);
  assert.equal(run.code, 1);
  const lines = run.stdout.trimEnd().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(lines.map((line) => line.file), inOrder);
  // A failed file has its line in the output, with the error in place of the tags.
  assert.deepEqual(lines.find((line) => line.file === damaged), {
    file: damaged, error: { message: 'Failed to read audio file', code: 'GenericFailure', reason: 'UNKNOWN_FORMAT' },
  });
  for (const { file, tags } of lines.filter((line) => line.file !== damaged)) {
    const record = await sonitag.readTags(file);
    assert.equal(tags.title, record.title);
    const cover = record.image && { mimeType: record.image.mimeType, size: record.image.data.length, description: record.image.description };
    assert.deepEqual(tags.image, cover && JSON.parse(JSON.stringify(cover)));
  }
  const stderr = run.stderr.split('\n');
  assert.equal(stderr[0], `${damaged}: Failed to read audio file (UNKNOWN_FORMAT)`);
  // Not a terminal: no progress bar, only the failure and the summary.
  assert.match(stderr[1], /^4 read, 1 failed, 3 skipped in \d+\.\d\d s$/);
  assert.deepEqual(stderr.slice(2), ['']);
});

test('scan --csv prints a header and one quoted row per file; many or one in flight agree', async (t) => {
  const { root, audio, damaged, inOrder } = library(t);
  const outputs = [];
  for (const jobs of ['1', '64']) {
    const run = await sonitagCli('scan', root, '--csv', '--jobs', jobs);
    assert.equal(run.code, 1);
    const [header, ...rows] = run.stdout.trimEnd().split('\n');
    assert.equal(header, csvColumns.map(([name]) => name).join(','));
    assert.deepEqual(rows.map((row) => row.slice(0, row.indexOf(','))), inOrder);
    outputs.push(rows);
  }
  assert.deepEqual(outputs[0], outputs[1]);
  const mp3Row = outputs[0].find((row) => row.startsWith(audio[0]));
  // The columns of readTags' record, in its order: the disc after the comment.
  assert.equal(mp3Row, `${audio[0]},Mutagen Title \u00e9,Artist One; Artist Two,Mutagen Album,1999,Rock,3/12,Album Artist,A comment,1/2,image/png,101,`);
  const failedRow = outputs[0].find((row) => row.startsWith(damaged));
  assert.equal(failedRow, `${damaged},,,,,,,,,,,,Failed to read audio file (UNKNOWN_FORMAT)`);

  const dir = scratch(t);
  const quoted = dir.copy('plain.mp3');
  await sonitag.writeTags(quoted, { title: 'Say "hi", twice', track: { no: 2, of: 7 } });
  const run = await sonitagCli('scan', dir.path(''), '--csv');
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.stdout.split('\n')[1], `${quoted},"Say ""hi"", twice",,,,,2/7,,,,,,`);
});

test('scan --all prints each file\'s readMetadata record; it refuses --csv', async (t) => {
  const { root, damaged, inOrder } = library(t);
  const run = await sonitagCli('scan', root, '--all');
  assert.equal(run.code, 1);
  const lines = run.stdout.trimEnd().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(lines.map((line) => line.file), inOrder);
  assert.deepEqual(lines.find((line) => line.file === damaged).error.code, 'GenericFailure');
  for (const { file, metadata } of lines.filter((line) => line.file !== damaged)) {
    const record = await sonitag.readMetadata(file);
    assert.equal(metadata.container, record.container);
    assert.deepEqual(metadata.audio, record.audio);
    assert.equal(metadata.common.title, record.common.title);
    assert.equal(metadata.common.image?.size, record.common.image?.data.length);
    assert.deepEqual(metadata.tags.map((tag) => tag.items.length), record.tags.map((tag) => tag.items.length));
  }
  assert.ok(run.stderr.startsWith(`${damaged}: Failed to read audio file (UNKNOWN_FORMAT)\n`), run.stderr);

  const both = await sonitagCli('scan', root, '--all', '--csv');
  assert.equal(both.code, 2);
  assert.equal(both.stdout, '');
  assert.equal(both.stderr, 'sonitag: --all prints JSON lines; it cannot be combined with --csv\nTry "sonitag scan --help".\n');
});

// A file with a large tag first in path order, and small files after it: read 64 at a time the
// small ones finish first, and their lines must still wait for it.
test('scan prints in path order whatever order the reads end in', async (t) => {
  const dir = scratch(t);
  const names = ['0 large.mp3', 'b.flac', 'c.ogg', 'd/e.opus', 'd/f.mp3', 'g.m4a'];
  mkdirSync(dir.path('d'));
  const sources = ['mutagen_v24.mp3', 'flac_mutagen.flac', 'vorbis_oggenc.ogg', 'opus_mutagen.opus', 'plain.mp3', 'alac_mutagen.m4a'];
  sources.forEach((source, i) => dir.copy(source, names[i]));
  const cover = Buffer.concat([fixture('cover.jpg'), Buffer.alloc(24 << 20)]);
  await sonitag.writeTags(dir.path(names[0]), { image: { data: cover, mimeType: 'image/jpeg' } });
  const runs = [];
  for (const jobs of ['64', '1', '64']) {
    const run = await sonitagCli('scan', dir.path(''), '--jobs', jobs);
    assert.equal(run.code, 0, run.stderr);
    runs.push(run.stdout);
  }
  assert.deepEqual(runs[0].trimEnd().split('\n').map((line) => JSON.parse(line).file), names.map(dir.path));
  assert.equal(runs[1], runs[0]);
  assert.equal(runs[2], runs[0]);
});

test('results are handed on in order; a slow first item holds back no more than the window', async () => {
  let release;
  const slow = new Promise((resolve) => { release = resolve; });
  const started = [];
  const emitted = [];
  const items = Array.from({ length: 50 }, (_, i) => i);
  const done = mapInOrder(items, 8, async (i) => {
    started.push(i);
    if (i === 0) await slow;
    return 2 * i;
  }, (result, item) => emitted.push([item, result]), 10);
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual([started, emitted], [items.slice(0, 10), []]);
  release();
  await done;
  assert.deepEqual(emitted, items.map((i) => [i, 2 * i]));
  assert.equal(started.length, items.length);
});

test('scan --duration adds the duration of each file: a JSON field, a CSV column before "error"', async (t) => {
  const { root, damaged, inOrder } = library(t);
  const durations = {};
  for (const file of inOrder.filter((file) => file !== damaged)) durations[file] = (await sonitag.readMetadata(file)).audio.durationMs;
  assert.ok(Object.values(durations).every((ms) => ms > 0), JSON.stringify(durations));

  const json = await sonitagCli('scan', root, '--duration');
  assert.equal(json.code, 1);
  const lines = json.stdout.trimEnd().split('\n').map((line) => JSON.parse(line));
  for (const { file, tags, durationMs } of lines.filter((line) => line.file !== damaged)) {
    assert.equal(durationMs, durations[file], file);
    // The tags are readTags' record, as without --duration.
    assert.deepEqual(tags.title, (await sonitag.readTags(file)).title);
  }
  assert.equal(lines.find((line) => line.file === damaged).durationMs, undefined);

  const csv = await sonitagCli('scan', root, '--csv', '--duration');
  const [header, ...rows] = csv.stdout.trimEnd().split('\n');
  assert.equal(header, [...csvColumns.slice(0, -1).map(([name]) => name), 'durationMs', 'error'].join(','));
  for (const [i, file] of inOrder.entries()) {
    const cells = rows[i].split(',');
    assert.equal(cells[0], file);
    assert.equal(cells.at(-2), file === damaged ? '' : String(durations[file]), file);
  }
  assert.ok(rows[0].endsWith(',Failed to read audio file (UNKNOWN_FORMAT)'), rows[0]);
});

const terminalOnly = { skip: !hasScript() && 'no script(1) to run a terminal' };

test('scan shows a progress bar on a terminal', terminalOnly, (t) => {
  const { root } = library(t);
  const run = inTerminal([process.execPath, cli, 'scan', root, '--jobs', '2'], { redirect: '>/dev/null' });
  assert.match(run.raw, /\[#+\] 5\/5 \d+ files\/s [\d:]+ left/);
  assert.match(run.raw, /4 read, 1 failed, 3 skipped/);
});

// stdout and stderr on one terminal: the rows of the table, each on a line of its own, never
// after or under a progress bar, and the failed file told once, in its row.
test('scan on a terminal prints a table in path order, the progress bar cleared before each row', terminalOnly, (t) => {
  const { root, inOrder } = library(t);
  const run = inTerminal([process.execPath, cli, 'scan', root, '--jobs', '2', '--duration']);
  assert.equal(run.code, 1);
  assert.match(run.raw, /\[[#-]+\] \d\/5 /, 'the bar was drawn');
  const lines = screen(run.raw);
  assert.match(lines[0], /^file +title +artists +album +year +track +duration$/);
  assert.deepEqual(lines.slice(1, 6).map((line) => line.split('  ')[0]), inOrder.map((file) => file.slice(root.length + 1)));
  assert.match(lines[1], /^a\/b\/damaged\.mp3 +failed: Failed to read audio file \(UNKNOWN_FORMAT\)$/);
  assert.match(lines[4], /^a\/one\.mp3 +Mutagen Title \u00e9 +Artist One;\S* +Mutagen Album +1999 +3\/12 +0:01$/);
  assert.match(lines[6], /^4 read, 1 failed, 3 skipped in \d+\.\d\d s$/);
  assert.equal(lines.length, 7, lines.join('\n'));
  assert.ok(lines.every((line) => line.length <= 100), lines.join('\n'));
});

test('scan on a terminal prints JSON lines with --json, CSV with --csv, and cuts long texts to the width', terminalOnly, async (t) => {
  const { root, damaged } = library(t);
  const piped = await sonitagCli('scan', root);
  const json = screen(inTerminal([process.execPath, cli, 'scan', root, '--json']).raw);
  assert.deepEqual(json.slice(0, -1), [`${damaged}: Failed to read audio file (UNKNOWN_FORMAT)`, ...piped.stdout.trimEnd().split('\n')]);
  assert.match(json.at(-1), /^4 read, 1 failed, 3 skipped in /);
  const csv = inTerminal([process.execPath, cli, 'scan', root, '--csv'], { redirect: '2>/dev/null' });
  assert.equal(screen(csv.raw)[0], csvColumns.map(([name]) => name).join(','));

  // stderr elsewhere: no bar there, and the failed file is told there as well as in its row.
  const errors = scratch(t).path('stderr.txt');
  const narrow = inTerminal([process.execPath, cli, 'scan', root], { columns: 60, redirect: `2>${errors}` });
  const rows = screen(narrow.raw);
  assert.equal(rows.length, 6, rows.join('\n'));
  assert.ok(rows.every((line) => line.length <= 60), rows.join('\n'));
  assert.match(rows.find((line) => line.startsWith('a/one.mp3')), /Mutagen\u2026/);
  assert.match(rows[1], /^a\/b\/damaged\S* +failed: Failed to read/);
  assert.match(readFileSync(errors, 'utf8'), new RegExp(`^${damaged}: Failed to read audio file \\(UNKNOWN_FORMAT\\)\n4 read, 1 failed, 3 skipped in \\d+\\.\\d\\d s\n$`));
});

test('npm start shows the table of the shipped samples on a terminal', terminalOnly, () => {
  const { scripts } = JSON.parse(readFileSync(`${packageDir}package.json`, 'utf8'));
  const samples = readdirSync(`${packageDir}samples`).filter((name) => !/\.(md|jpg|png)$/.test(name));
  const run = inTerminal(['sh', '-c', scripts.start], { cwd: packageDir });
  assert.equal(run.code, 0, run.raw);
  const lines = screen(run.raw);
  assert.match(lines[0], /^file +title +artists +album +year +track$/);
  assert.deepEqual(lines.slice(1, -1).map((line) => line.split('  ')[0]), samples.sort());
  assert.match(lines.at(-1), new RegExp(`^${samples.length} read, 0 failed`));
});

test('scan of a folder that does not exist fails with its error', async (t) => {
  const missing = scratch(t).path('nowhere');
  const run = await sonitagCli('scan', missing);
  assert.equal(run.code, 1);
  assert.match(run.stderr, new RegExp(`^${missing}: ENOENT: no such file or directory, scandir '${missing}' \\(ENOENT\\)\n0 read, 1 failed, 0 skipped`));
  assert.deepEqual(JSON.parse(run.stdout), {
    file: missing, error: { message: `ENOENT: no such file or directory, scandir '${missing}'`, code: 'ENOENT' },
  });
});

test('--help documents every command and every option', async () => {
  const run = await sonitagCli('--help');
  assert.equal(run.code, 0);
  const commands = { read: readCommand, write: writeCommand, clear: clearCommand, scan: scanCommand };
  for (const [name, command] of Object.entries(commands)) {
    assert.ok(run.stdout.includes(`sonitag ${name} `), name);
    const own = await sonitagCli(name, '--help');
    assert.equal(own.code, 0);
    assert.ok(own.stdout.startsWith(`sonitag ${name} `), own.stdout);
    for (const option of Object.keys(command.options)) {
      assert.ok(own.stdout.includes(`--${option} `), `${name} --${option}`);
    }
  }
});

test('npm start scans the shipped samples', () => {
  const { scripts, files } = JSON.parse(readFileSync(`${packageDir}package.json`, 'utf8'));
  assert.ok(files.includes('samples/') && files.includes('bin/'));
  const run = spawnSync('sh', ['-c', scripts.start], { cwd: packageDir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const [samples, others] = partition(readdirSync(`${packageDir}samples`), (name) => !/\.(md|jpg|png)$/.test(name));
  const printed = run.stdout.trimEnd().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(printed.map((line) => line.file).sort(), samples.map((name) => `samples/${name}`).sort());
  assert.ok(printed.every((line) => line.tags.title !== undefined), run.stdout);
  assert.match(run.stderr, new RegExp(`^${samples.length} read, 0 failed, ${others.length} skipped`));
});

function partition(list, keep) {
  return [list.filter(keep), list.filter((item) => !keep(item))];
}
