// `sonitag scan`, `--help` and `npm start`, run as child processes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, symlinkSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import * as clearCommand from '../../bin/commands/clear.mjs';
import * as readCommand from '../../bin/commands/read.mjs';
import * as scanCommand from '../../bin/commands/scan.mjs';
import * as writeCommand from '../../bin/commands/write.mjs';
import { csvColumns } from '../../bin/support/records.mjs';
import { scratch } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';
import sonitag from './helpers/sonitag.mjs';

const packageDir = fileURLToPath(new URL('../../', import.meta.url));
const cli = `${packageDir}bin/sonitag.mjs`;
const sonitagCli = (...args) => runNode([cli, ...args]);

// A tree of audio files in nested folders, a picture and the copy a killed save left behind that
// are skipped, a damaged MP3 that fails, and a link to a folder above, which the walk must not
// follow round and round.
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
  return { root: dir.path(''), audio, damaged };
}

test('scan prints one JSON line per audio file and a summary of read, failed and skipped', async (t) => {
  const { root, audio, damaged } = library(t);
  const run = await sonitagCli('scan', root);
  assert.equal(run.code, 1);
  const lines = run.stdout.trimEnd().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(lines.map((line) => line.file).sort(), [...audio, damaged].sort());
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
  const { root, audio, damaged } = library(t);
  const outputs = [];
  for (const jobs of ['1', '64']) {
    const run = await sonitagCli('scan', root, '--csv', '--jobs', jobs);
    assert.equal(run.code, 1);
    const [header, ...rows] = run.stdout.trimEnd().split('\n');
    assert.equal(header, csvColumns.map(([name]) => name).join(','));
    outputs.push(rows.sort());
  }
  assert.deepEqual(outputs[0], outputs[1]);
  const mp3Row = outputs[0].find((row) => row.startsWith(audio[0]));
  assert.equal(mp3Row, `${audio[0]},Mutagen Title \u00e9,Artist One; Artist Two,Mutagen Album,1999,Rock,3/12,1/2,Album Artist,A comment,image/png,101,`);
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
  const { root, audio, damaged } = library(t);
  const run = await sonitagCli('scan', root, '--all');
  assert.equal(run.code, 1);
  const lines = run.stdout.trimEnd().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(lines.map((line) => line.file).sort(), [...audio, damaged].sort());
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

test('scan shows a progress bar on a terminal', { skip: !hasScript() && 'no script(1)' }, (t) => {
  const { root } = library(t);
  const run = spawnSync('script', ['-qec', `${process.execPath} ${cli} scan ${root} --jobs 2 >/dev/null`, '/dev/null'], { encoding: 'utf8' });
  assert.match(run.stdout, /\[#+\] 5\/5 \d+ files\/s [\d:]+ left/);
  assert.match(run.stdout, /4 read, 1 failed, 3 skipped/);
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

function hasScript() {
  return spawnSync('script', ['--version']).status === 0;
}
