// What killed saves leave beside a file: a new file of a replacement that never took the file's
// place, and a record of a change in place that was cut short. The next save in the directory
// removes them, and so do recover and `sonitag recover`, which say what they did; what a save under
// way still uses is left alone.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture, scratch } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';
import sonitag from './helpers/sonitag.mjs';

const cli = fileURLToPath(new URL('../../bin/sonitag.mjs', import.meta.url));

// What a kill leaves: a replacement's new file of `gone.mp3`, which is no longer there, and a
// record of `song.wv` cut short before it was complete (so the file was not touched yet).
function leaveLeftovers(dir) {
  const song = dir.copy('wavpack_tagged.wv', 'song.wv');
  dir.write('.gone.mp3.sonitag-Ab12Cd.tmp', fixture('plain.mp3'));
  dir.write('.song.wv.sonitag-journal', Buffer.from('SNTGJRNL cut short'));
  dir.write('notes.sonitag-journal.txt', Buffer.from('not ours'));
  return song;
}

const names = (dir) => readdirSync(dir.path('')).sort();

test('a save of any file in the directory removes what killed saves left', async (t) => {
  const dir = scratch(t);
  const song = leaveLeftovers(dir);
  const other = dir.copy('mutagen_v24.mp3', 'other.mp3');
  await sonitag.writeTags(other, { title: 'T' });
  assert.deepEqual(names(dir), ['notes.sonitag-journal.txt', 'other.mp3', 'song.wv']);
  assert.deepEqual(await sonitag.readTagsFromBuffer(fixture('wavpack_tagged.wv')), await sonitag.readTags(song));
});

// A program holding the save lock of a new file, as a save under way does: classic POSIX locks and
// the locks of open files see each other.
function holdSaveLock(path) {
  const child = spawn('/usr/bin/python3', ['-c', `
import fcntl, sys, time
f = open(sys.argv[1], 'r+b')
fcntl.lockf(f, fcntl.LOCK_EX, 1, 1 << 62)
print('locked', flush=True)
time.sleep(60)`, path], { stdio: ['ignore', 'pipe', 'inherit'] });
  const locked = new Promise((resolve) => child.stdout.once('data', resolve));
  return { locked, release: () => { child.kill(); return new Promise((resolve) => child.once('close', resolve)); } };
}

const posixLocks = process.platform === 'win32' ? { skip: 'python and its POSIX locks are Linux tools' } : {};

test('a new file that a save under way holds is left alone', posixLocks, async (t) => {
  const dir = scratch(t);
  const temporary = dir.write('.song.mp3.sonitag-Zz99Yy.tmp', fixture('plain.mp3'));
  const other = dir.copy('mutagen_v24.mp3', 'other.mp3');
  const holder = holdSaveLock(temporary);
  try {
    await holder.locked;
    await sonitag.writeTags(other, { title: 'T' });
    assert.deepEqual(await sonitag.recover(dir.path('')), []);
    assert.ok(names(dir).includes('.song.mp3.sonitag-Zz99Yy.tmp'));
  } finally {
    await holder.release();
  }
  await sonitag.writeTags(other, { title: 'U' });
  assert.deepEqual(names(dir), ['other.mp3']);
});

test('recover settles a folder and says what it did; a second time there is nothing to do', async (t) => {
  const dir = scratch(t);
  const song = leaveLeftovers(dir);
  const done = await sonitag.recover(dir.path(''));
  assert.deepEqual(done.map(({ action, path }) => [action, path]).sort(), [
    ['removed', dir.path('.gone.mp3.sonitag-Ab12Cd.tmp')],
    ['removed', dir.path('.song.wv.sonitag-journal')],
  ]);
  assert.equal(done.find(({ path }) => path.endsWith('journal')).file, song);
  assert.deepEqual(names(dir), ['notes.sonitag-journal.txt', 'song.wv']);
  assert.deepEqual(await sonitag.recover(dir.path('')), []);
  assert.deepEqual(await sonitag.recover(song), []);
  await assert.rejects(sonitag.recover(dir.path('missing.mp3')),
    { message: 'Failed to open file: No such file or directory (os error 2)' });
  assert.throws(() => sonitag.recover(42), { code: 'StringExpected' });
});

test('sonitag recover walks the folders under each PATH and prints one line for each thing done', async (t) => {
  const dir = scratch(t);
  mkdirSync(dir.path('disc 2'));
  leaveLeftovers({ ...dir, copy: (name, as) => dir.copy(name, join('disc 2', as)),
    write: (name, bytes) => dir.write(join('disc 2', name), bytes) });
  const run = await runNode([cli, 'recover', dir.path('')]);
  assert.equal(run.code, 0, run.stderr);
  const disc = (name) => join(dir.path('disc 2'), name);
  assert.deepEqual(run.stdout.trim().split('\n').sort(), [
    `removed ${disc('.gone.mp3.sonitag-Ab12Cd.tmp')}`,
    `removed ${disc('.song.wv.sonitag-journal')}, left by a save of ${disc('song.wv')}`,
  ]);
  const again = await runNode([cli, 'recover', dir.path(''), disc('song.wv')]);
  assert.deepEqual([again.code, again.stdout], [0, 'nothing to recover\n']);
  const missing = await runNode([cli, 'recover', dir.path('missing')]);
  assert.equal(missing.code, 1);
  assert.match(missing.stderr, /missing: Failed to open file: No such file or directory \(os error 2\)/);
});
